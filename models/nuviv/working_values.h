// The working values of the NUVIV derivatives routine: one named double for every
// driver, state variable, parameter and process of the model, the intermediates
// the steps pass on to each other, and the state derivatives.
//
// The symbol lists below give each revision's tables in table order. The first
// revision's tables are subsets of the second's (plus four states of its own),
// so one record serves both. A revision's load and store routines walk its own
// lists and check at compile time that they cover its tables in order.
// EDOM is spelled EDOM_ because <cerrno> defines a macro of that name.
#pragma once

// clang-format off
#define NUVIV_R2_DRIVERS(X) \
  X(ISW) X(Tmin) X(Tmax) X(CA) X(INH4) X(INO3) X(IPO4) X(rain) \
  X(IDOM) X(IDOMR) X(IPa) X(DOT) X(OTS1) X(OTS2)

#define NUVIV_R2_STATES(X) \
  X(BC) X(BN) X(BP) X(VC) X(VNH4) X(VNO3) X(VP) X(VI) \
  X(VW) X(VDON) X(VNfix) X(DC) X(DN) X(DP) X(WC) X(WN) \
  X(WP) X(SC) X(SN) X(SP) X(ENH4) X(ENO3) X(EPO4) X(PA) \
  X(Pno) X(Poccl) X(EDOM_) X(EDOMR) X(W) X(Snow) X(cumint) X(RA_C) \
  X(RA_N) X(RA_NH4) X(RA_NO3) X(RA_DON) X(RA_Nfix) X(RA_P) X(RA_W) X(UA_C) \
  X(UA_NH4) X(UA_NO3) X(UA_P) X(UA_I) X(UA_W) X(UA_DON) X(UA_Nfix) X(cumGPP) \
  X(cumNPP) X(cumlitC) X(cumRm) X(cumNup) X(cumlitN) X(cumNmin) X(cumPup) X(cumlitP) \
  X(cumPmin) X(cumPpt) X(cumET) X(cumRO) X(cum1) X(cum2) X(cumLCWC) X(cumNitr) \
  X(cumNfix) X(DDay) X(cumNSNfix) X(cumUDOMm) X(cumPDOM) X(cumPDOMR) X(cumTIIC) X(cumMIIC) \
  X(cumUNH4m) X(cumUNO3m) X(cumUPO4m) X(cumUNH4) X(cumUNO3) X(cumUDON) X(cumPO4P) X(cumDNtr)

#define NUVIV_R2_PARAMS(X) \
  X(BAmax) X(gammaB) X(a_sla) X(qC) X(theta_f) X(theta_w) X(psi_f) X(psi_w) \
  X(z) X(pore) X(rho_S) X(drain) X(NLsfc) X(NLe) X(MBW) X(IntV) \
  X(SNH4) X(etaNH4) X(SDOM) X(etaDOM) X(SDOMR) X(etaDOMR) X(etaPO4) X(ROfNH4) \
  X(ROfNO3) X(ROfDOM) X(ROfDOMR) X(ROfPO4) X(rPaW) X(Pnomax) X(rPO4P) X(rPnoW) \
  X(rPnoS) X(rPocclW) X(gC) X(kC) X(TxC) X(ToC) X(aC) X(gI) \
  X(E0) X(kI) X(TxL) X(ToL) X(aL) X(gW) X(kE) X(c_smax) \
  X(beta) X(gNH4) X(kNH4) X(Q10NH4) X(gNO3) X(kNO3) X(Q10NO3) X(gDOM) \
  X(kDOM) X(Q10DOM) X(gNfix) X(Q10Nfix) X(NH4Ccost) X(NO3Ccost) X(DONCcost) X(NfixCcost) \
  X(gPO4) X(kPO4) X(Q10PO4) X(qLN) X(qWN) X(qRN) X(qLNl) X(qWNl) \
  X(qRNl) X(kq) X(qLP) X(qWP) X(qRP) X(qLPl) X(qWPl) X(qRPl) \
  X(mAL) X(mW) X(mAR) X(fracmin) X(mCW) X(mCWex) X(qWNwl) X(qWPwl) \
  X(omega) X(rmA) X(rmW) X(krmW) X(Q10R) X(rgrow) X(a) X(tau) \
  X(Vsc) X(epsilon) X(lambda) X(phiN) X(phiNII) X(alphaNH4) X(kNH4m) X(alphaNO3) \
  X(kNO3m) X(alphaDOM) X(kDOMm) X(rrDOM) X(rrDOMR) X(qDOM) X(qDOMR) X(rrNitr) \
  X(kNH4Nitr) X(phiP) X(phiPII) X(alphaPO4) X(kPO4m) X(epsilonC) X(nuN) X(nuP) \
  X(psi) X(Q10) X(H2Oopt) X(Jmoist) X(H2Omin) X(xiII) X(rhoII) X(betaNfix) \
  X(gammaNfix) X(qSfix) X(SWC) X(SB) X(NRC) X(CC) X(Tcrit) X(Tly) \
  X(JDstart) X(Ddbud) X(Ddfull) X(JDfallstart) X(JDfallend) X(lat) X(Cgain) X(Ngain) \
  X(Pgain) X(VPcrit) X(gammaP) X(gammaPC) X(gammaPN) X(a_srl) X(rr) X(DNH4) \
  X(DNO3) X(DDOM) X(DPO4) X(NfixI) X(sUCI) X(sUCc) X(scET) X(CP1) \
  X(CP2) X(SPO4) X(CP4) X(aDNtr) X(theta0) X(kDNtr) X(JdayD) X(calibrate) \
  X(VLtar) X(GPPtar) X(UPtar) X(UNH4tar) X(UNO3tar) X(UDONtar) X(UNfixtar) X(UPO4mtar) \
  X(UNH4mtar) X(UNO3mtar) X(UDOMmtar) X(PDOMtar) X(PDOMRtar) X(TIICtar) X(ETtar) X(DNtrTar) \
  X(Winf) X(Wslope) X(LitCtar) X(LitNtar) X(LitPtar) X(DCtar) X(DNtar) X(DPtar) \
  X(fracVN) X(VWtar) X(NPPtar) X(alloT) X(lastVC) X(lastVI) X(lastVW) X(LCWCtar) \
  X(Nitrtar) X(WCtar) X(DOMtar) X(DOMRtar) X(NH4tar) X(NO3tar) X(PO4tar) X(PAtar) \
  X(Pnotar) X(Poccltar) X(deltaPA) X(deltaPno) X(deltaPoccl) X(PO4Ptar) X(BCtar)

#define NUVIV_R2_PROCESSES(X) \
  X(Ta) X(BT) X(BA) X(BL) X(BR) X(BW) X(L) X(L_max) \
  X(fc) X(DELTA_E) X(AW) X(PaW) X(PO4P) X(PnoW) X(PocclW) X(PnoS) \
  X(psiS) X(c_cmax) X(c_cs) X(c_cI) X(c_c) X(UCc) X(UCI) X(UCW) \
  X(UC) X(UW) X(UWp) X(NH4aq) X(UNH4) X(NO3aq) X(UNO3) X(DOM) \
  X(DOMR) X(UDOM) X(UDON) X(UNfix) X(UNtot) X(PO4aq) X(UPO4) X(aqN) \
  X(qN) X(aqP) X(qP) X(LitC) X(LitN) X(LitP) X(LCWC) X(LCWN) \
  X(LCWP) X(LCWCa) X(LCWNa) X(LCWPa) X(RCm) X(RCPt) X(NUE) X(PUE) \
  X(WUE) X(Vstar) X(RCg) X(RNg) X(RPg) X(yNH4) X(yNO3) X(yDON) \
  X(yNfix) X(sumUy) X(RC) X(RP) X(RNT) X(RNH4) X(RNO3) X(RDON) \
  X(RNfix) X(PHI) X(Ci) X(VTot) X(VR) X(VL) X(NPP) X(RO) \
  X(LNH4) X(LNO3) X(LDOM) X(LDOMR) X(LDON) X(LDONR) X(LNtot) X(LPO4) \
  X(thetaN) X(thetaP) X(UNH4m) X(UNO3m) X(UDOMm) X(UDONm) X(UNmtot) X(UPO4m) \
  X(MC) X(MN) X(MP) X(lambdaC) X(lambdaN) X(lambdaP) X(Rm) X(RNm) \
  X(RPm) X(TIIC) X(TIIN) X(TIIP) X(MIIC) X(MIIN) X(MIIP) X(NNSfix) \
  X(PDOM) X(PDOMR) X(PDON) X(PDONR) X(Nitr) X(dVC) X(dVNH4) X(dVNO3) \
  X(dVDON) X(dVNfix) X(dVP) X(dVI) X(dVW) X(dVtot) X(RW) X(Ndeptot) \
  X(netNmin) X(netPmin) X(NEP) X(NENB) X(NEPB) X(Cbud) X(BTstar) X(LitCan) \
  X(gWstar) X(UWS) X(WmGPP) X(SM) X(Jday) X(DL) X(delta) X(Intrcpt) \
  X(LAMBDA_C) X(LAMBDA_I) X(LAMBDA_NH4) X(LAMBDA_NO3) X(LAMBDA_DON) X(LAMBDA_Nfix) X(LAMBDA_P) X(LAMBDA_W) \
  X(dUcdVC) X(dUcdVW) X(dUcIdVI) X(dUNdVNH4) X(dUNdVNO3) X(dUNdVDON) X(dUNdVNfix) X(dUcdVmax) \
  X(BetaNRD) X(rD) X(RL) X(DNtr) X(calib)
// States that only the first revision carries.
#define NUVIV_R1_ONLY_STATES(X) X(cumNin) X(cumNout) X(cumPin) X(cumPout)

// The first revision's tables, in table order.
#define NUVIV_R1_DRIVERS(X) \
  X(ISW) X(Tmin) X(Tmax) X(CA) X(INH4) X(INO3) X(IPO4) X(rain) \
  X(IDOM) X(IDOMR) X(IPa) X(DOT)

#define NUVIV_R1_STATES(X) \
  X(BC) X(BN) X(BP) X(VC) X(VNH4) X(VNO3) X(VP) X(VI) \
  X(VW) X(VDON) X(VNfix) X(DC) X(DN) X(DP) X(WC) X(WN) \
  X(WP) X(SC) X(SN) X(SP) X(ENH4) X(ENO3) X(EPO4) X(PA) \
  X(Pno) X(Poccl) X(EDOM_) X(EDOMR) X(W) X(Snow) X(cumint) X(RA_C) \
  X(RA_N) X(RA_NH4) X(RA_NO3) X(RA_DON) X(RA_Nfix) X(RA_P) X(RA_W) X(UA_C) \
  X(UA_NH4) X(UA_NO3) X(UA_P) X(UA_I) X(UA_W) X(UA_DON) X(UA_Nfix) X(cumGPP) \
  X(cumNPP) X(cumlitC) X(cumRm) X(cumNup) X(cumlitN) X(cumNmin) X(cumPup) X(cumlitP) \
  X(cumPmin) X(cumPpt) X(cumET) X(cumRO) X(cumNin) X(cumNout) X(cumPin) X(cumPout) \
  X(cumNfix) X(DDay) X(cumNSNfix)

#define NUVIV_R1_PARAMS(X) \
  X(BAmax) X(gammaB) X(a_sla) X(qC) X(theta_f) X(theta_w) X(psi_f) X(psi_w) \
  X(z) X(pore) X(rho_S) X(drain) X(NLsfc) X(NLe) X(MBW) X(IntV) \
  X(SNH4) X(etaNH4) X(SDOM) X(etaDOM) X(SDOMR) X(etaDOMR) X(etaPO4) X(ROfNH4) \
  X(ROfNO3) X(ROfDOM) X(ROfDOMR) X(ROfPO4) X(rPaW) X(Pnomax) X(rPO4P) X(rPnoW) \
  X(rPnoS) X(rPocclW) X(gC) X(kC) X(TxC) X(ToC) X(aC) X(gI) \
  X(E0) X(kI) X(TxL) X(ToL) X(aL) X(gW) X(kE) X(c_smax) \
  X(beta) X(gNH4) X(kNH4) X(Q10NH4) X(gNO3) X(kNO3) X(Q10NO3) X(gDOM) \
  X(kDOM) X(Q10DOM) X(gNfix) X(Q10Nfix) X(NH4Ccost) X(NO3Ccost) X(DONCcost) X(NfixCcost) \
  X(gPO4) X(kPO4) X(Q10PO4) X(qLN) X(qWN) X(qRN) X(qLNl) X(qWNl) \
  X(qRNl) X(kq) X(qLP) X(qWP) X(qRP) X(qLPl) X(qWPl) X(qRPl) \
  X(mAL) X(mW) X(mAR) X(fracmin) X(mCW) X(mCWex) X(qWNwl) X(qWPwl) \
  X(omega) X(rmA) X(rmW) X(krmW) X(Q10R) X(rgrow) X(a) X(tau) \
  X(Vsc) X(epsilon) X(lambda) X(phiN) X(alphaNH4) X(kNH4m) X(alphaNO3) X(kNO3m) \
  X(alphaDOM) X(kDOMm) X(rrDOM) X(rrDOMR) X(qDOM) X(qDOMR) X(rrNitr) X(kNH4Nitr) \
  X(phiP) X(alphaPO4) X(kPO4m) X(epsilonC) X(nuN) X(nuP) X(psi) X(Q10) \
  X(H2Oopt) X(Jmoist) X(H2Omin) X(xiII) X(rhoII) X(betaNfix) X(gammaNfix) X(qSfix) \
  X(SWC) X(SB) X(NRC) X(CC) X(Tcrit) X(Tly) X(JDstart) X(Ddbud) \
  X(Ddfull) X(JDfallstart) X(JDfallend) X(lat) X(Cgain) X(Ngain) X(Pgain) X(VPcrit) \
  X(gammaP) X(gammaPC) X(gammaPN) X(a_srl) X(rr) X(DNH4) X(DNO3) X(DDOM) \
  X(DPO4) X(NfixI) X(sUCI) X(sUCc) X(scET)

#define NUVIV_R1_PROCESSES(X) \
  X(Ta) X(BT) X(BA) X(BL) X(BR) X(BW) X(L) X(L_max) \
  X(fc) X(DELTA_E) X(AW) X(PaW) X(PO4P) X(PnoW) X(PocclW) X(PnoS) \
  X(psiS) X(c_cmax) X(c_cs) X(c_cI) X(c_c) X(UCc) X(UCI) X(UCW) \
  X(UC) X(UW) X(UWp) X(NH4aq) X(UNH4) X(NO3aq) X(UNO3) X(DOM) \
  X(DOMR) X(UDOM) X(UDON) X(UNfix) X(UNtot) X(PO4aq) X(UPO4) X(aqN) \
  X(qN) X(aqP) X(qP) X(LitC) X(LitN) X(LitP) X(LCWC) X(LCWN) \
  X(LCWP) X(LCWCa) X(LCWNa) X(LCWPa) X(RCm) X(RCPt) X(NUE) X(PUE) \
  X(WUE) X(Vstar) X(RCg) X(RNg) X(RPg) X(yNH4) X(yNO3) X(yDON) \
  X(yNfix) X(sumUy) X(RC) X(RP) X(RNT) X(RNH4) X(RNO3) X(RDON) \
  X(RNfix) X(PHI) X(Ci) X(VTot) X(VR) X(VL) X(NPP) X(RO) \
  X(LNH4) X(LNO3) X(LDOM) X(LDOMR) X(LDON) X(LDONR) X(LNtot) X(LPO4) \
  X(thetaN) X(thetaP) X(UNH4m) X(UNO3m) X(UDOMm) X(UDONm) X(UNmtot) X(UPO4m) \
  X(MC) X(MN) X(MP) X(lambdaC) X(lambdaN) X(lambdaP) X(Rm) X(RNm) \
  X(RPm) X(TIIC) X(TIIN) X(TIIP) X(MIIC) X(MIIN) X(MIIP) X(NNSfix) \
  X(PDOM) X(PDOMR) X(PDON) X(PDONR) X(Nitr) X(dVC) X(dVNH4) X(dVNO3) \
  X(dVDON) X(dVNfix) X(dVP) X(dVI) X(dVW) X(dVtot) X(RW) X(Ndeptot) \
  X(netNmin) X(netPmin) X(NEP) X(NENB) X(NEPB) X(Cbud) X(BTstar) X(LitCan) \
  X(gWstar) X(UWS) X(WmGPP) X(SM) X(Jday) X(DL) X(delta) X(Intrcpt) \
  X(LAMBDA_C) X(LAMBDA_I) X(LAMBDA_NH4) X(LAMBDA_NO3) X(LAMBDA_DON) X(LAMBDA_Nfix) X(LAMBDA_P) X(LAMBDA_W) \
  X(dUcdVC) X(dUcdVW) X(dUcIdVI) X(dUNdVNH4) X(dUNdVNO3) X(dUNdVDON) X(dUNdVNfix) X(dUcdVmax) \
  X(BetaNRD) X(rD) X(RL)
// clang-format on

namespace nuv::nuviv {

enum class Revision { kFirst, kSecond };

// The eight acquisition efforts in the order the acquisition functions take them.
struct Efforts {
  double C = 0, NH4 = 0, NO3 = 0, P = 0, I = 0, W = 0, DON = 0, Nfix = 0;
};

// One time derivative per state variable, named like the state.
struct StateDerivatives {
#define NUVIV_FIELD(s) double s = 0;
  NUVIV_R2_STATES(NUVIV_FIELD)
  NUVIV_R1_ONLY_STATES(NUVIV_FIELD)
#undef NUVIV_FIELD
};

struct WorkingValues {
  Revision rev = Revision::kSecond;

#define NUVIV_FIELD(s) double s = 0;
  NUVIV_R2_DRIVERS(NUVIV_FIELD)
  NUVIV_R2_STATES(NUVIV_FIELD)
  NUVIV_R1_ONLY_STATES(NUVIV_FIELD)
  NUVIV_R2_PARAMS(NUVIV_FIELD)
  NUVIV_R2_PROCESSES(NUVIV_FIELD)
#undef NUVIV_FIELD

  // Intermediates handed from one step to the next.
  double fThaw = 0;   // thawed fraction of the soil
  double Jmid = 0;    // mid-point of leaf fall
  double UCcap = 0;   // CO2-saturated photosynthetic capacity
  Efforts reduced;    // acquisition of each resource with its effort perturbed
  Efforts dVpert;     // the perturbation step of each effort
  double fSoil = 0;   // decomposition environment factor
  double RAmax = 0;   // reference N yield of the N split
  double PHIold = 0;  // previous iterate of the requirement-ratio mean
  double Ts = 0;      // snow surface temperature
  int phiPasses = 0;  // passes the requirement-ratio iteration took
  bool calibrated = false;  // the year-end calibration ran in this call

  StateDerivatives dt;
};

}  // namespace nuv::nuviv

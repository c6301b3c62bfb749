// Vocabulary of the NUVIV model, first revision: the table index of every state
// variable, driver, model process and parameter, and the definition routine
// that fills the identity record and the four tables in that order.
#pragma once

#include "stypes.h"

namespace nuv::nuviv::r1 {

inline constexpr int kNumStates = 67, kNumDrivers = 12, kNumModelProcesses = 163, kNumParams = 157;

// State variables: index in the state table (1..67).
// Constant names are the symbols themselves. A symbol that is not a valid C++
// identifier has each invalid character replaced by '_' (and a leading '_'
// when it starts with a digit); one that is a C++ keyword, a macro of the
// standard headers or already taken in this namespace gets a trailing '_'.
namespace st {
inline constexpr int BC = 1;
inline constexpr int BN = 2;
inline constexpr int BP = 3;
inline constexpr int VC = 4;
inline constexpr int VNH4 = 5;
inline constexpr int VNO3 = 6;
inline constexpr int VP = 7;
inline constexpr int VI = 8;
inline constexpr int VW = 9;
inline constexpr int VDON = 10;
inline constexpr int VNfix = 11;
inline constexpr int DC = 12;
inline constexpr int DN = 13;
inline constexpr int DP = 14;
inline constexpr int WC = 15;
inline constexpr int WN = 16;
inline constexpr int WP = 17;
inline constexpr int SC = 18;
inline constexpr int SN = 19;
inline constexpr int SP = 20;
inline constexpr int ENH4 = 21;
inline constexpr int ENO3 = 22;
inline constexpr int EPO4 = 23;
inline constexpr int PA = 24;
inline constexpr int Pno = 25;
inline constexpr int Poccl = 26;
inline constexpr int EDOM_ = 27;  // symbol EDOM (errno macro of <cerrno>)
inline constexpr int EDOMR = 28;
inline constexpr int W = 29;
inline constexpr int Snow = 30;
inline constexpr int cumint = 31;
inline constexpr int RA_C = 32;
inline constexpr int RA_N = 33;
inline constexpr int RA_NH4 = 34;
inline constexpr int RA_NO3 = 35;
inline constexpr int RA_DON = 36;
inline constexpr int RA_Nfix = 37;
inline constexpr int RA_P = 38;
inline constexpr int RA_W = 39;
inline constexpr int UA_C = 40;
inline constexpr int UA_NH4 = 41;
inline constexpr int UA_NO3 = 42;
inline constexpr int UA_P = 43;
inline constexpr int UA_I = 44;
inline constexpr int UA_W = 45;
inline constexpr int UA_DON = 46;
inline constexpr int UA_Nfix = 47;
inline constexpr int cumGPP = 48;
inline constexpr int cumNPP = 49;
inline constexpr int cumlitC = 50;
inline constexpr int cumRm = 51;
inline constexpr int cumNup = 52;
inline constexpr int cumlitN = 53;
inline constexpr int cumNmin = 54;
inline constexpr int cumPup = 55;
inline constexpr int cumlitP = 56;
inline constexpr int cumPmin = 57;
inline constexpr int cumPpt = 58;
inline constexpr int cumET = 59;
inline constexpr int cumRO = 60;
inline constexpr int cumNin = 61;
inline constexpr int cumNout = 62;
inline constexpr int cumPin = 63;
inline constexpr int cumPout = 64;
inline constexpr int cumNfix = 65;
inline constexpr int DDay = 66;
inline constexpr int cumNSNfix = 67;
}  // namespace st

// Drivers: index in the driver table (1..12).
// Constant names are the symbols themselves. A symbol that is not a valid C++
// identifier has each invalid character replaced by '_' (and a leading '_'
// when it starts with a digit); one that is a C++ keyword, a macro of the
// standard headers or already taken in this namespace gets a trailing '_'.
namespace dr {
inline constexpr int ISW = 1;
inline constexpr int Tmin = 2;
inline constexpr int Tmax = 3;
inline constexpr int CA = 4;
inline constexpr int INH4 = 5;
inline constexpr int INO3 = 6;
inline constexpr int IPO4 = 7;
inline constexpr int rain = 8;
inline constexpr int IDOM = 9;
inline constexpr int IDOMR = 10;
inline constexpr int IPa = 11;
inline constexpr int DOT = 12;
}  // namespace dr

// Model processes: index in the process table (68..230); the derived
// processes dX/dt occupy 1..67 and have no constants.
// Constant names are the symbols themselves. A symbol that is not a valid C++
// identifier has each invalid character replaced by '_' (and a leading '_'
// when it starts with a digit); one that is a C++ keyword, a macro of the
// standard headers or already taken in this namespace gets a trailing '_'.
namespace pr {
inline constexpr int Ta = 68;
inline constexpr int BT = 69;
inline constexpr int BA = 70;
inline constexpr int BL = 71;
inline constexpr int BR = 72;
inline constexpr int BW = 73;
inline constexpr int L = 74;
inline constexpr int L_max = 75;
inline constexpr int fc = 76;
inline constexpr int DELTA_E = 77;
inline constexpr int AW = 78;
inline constexpr int PaW = 79;
inline constexpr int PO4P = 80;
inline constexpr int PnoW = 81;
inline constexpr int PocclW = 82;
inline constexpr int PnoS = 83;
inline constexpr int psiS = 84;
inline constexpr int c_cmax = 85;
inline constexpr int c_cs = 86;
inline constexpr int c_cI = 87;
inline constexpr int c_c = 88;
inline constexpr int UCc = 89;
inline constexpr int UCI = 90;
inline constexpr int UCW = 91;
inline constexpr int UC = 92;
inline constexpr int UW = 93;
inline constexpr int UWp = 94;
inline constexpr int NH4aq = 95;
inline constexpr int UNH4 = 96;
inline constexpr int NO3aq = 97;
inline constexpr int UNO3 = 98;
inline constexpr int DOM = 99;
inline constexpr int DOMR = 100;
inline constexpr int UDOM = 101;
inline constexpr int UDON = 102;
inline constexpr int UNfix = 103;
inline constexpr int UNtot = 104;
inline constexpr int PO4aq = 105;
inline constexpr int UPO4 = 106;
inline constexpr int aqN = 107;
inline constexpr int qN = 108;
inline constexpr int aqP = 109;
inline constexpr int qP = 110;
inline constexpr int LitC = 111;
inline constexpr int LitN = 112;
inline constexpr int LitP = 113;
inline constexpr int LCWC = 114;
inline constexpr int LCWN = 115;
inline constexpr int LCWP = 116;
inline constexpr int LCWCa = 117;
inline constexpr int LCWNa = 118;
inline constexpr int LCWPa = 119;
inline constexpr int RCm = 120;
inline constexpr int RCPt = 121;
inline constexpr int NUE = 122;
inline constexpr int PUE = 123;
inline constexpr int WUE = 124;
inline constexpr int Vstar = 125;
inline constexpr int RCg = 126;
inline constexpr int RNg = 127;
inline constexpr int RPg = 128;
inline constexpr int yNH4 = 129;
inline constexpr int yNO3 = 130;
inline constexpr int yDON = 131;
inline constexpr int yNfix = 132;
inline constexpr int sumUy = 133;
inline constexpr int RC = 134;
inline constexpr int RP = 135;
inline constexpr int RNT = 136;
inline constexpr int RNH4 = 137;
inline constexpr int RNO3 = 138;
inline constexpr int RDON = 139;
inline constexpr int RNfix = 140;
inline constexpr int PHI = 141;
inline constexpr int Ci = 142;
inline constexpr int VTot = 143;
inline constexpr int VR = 144;
inline constexpr int VL = 145;
inline constexpr int NPP = 146;
inline constexpr int RO = 147;
inline constexpr int LNH4 = 148;
inline constexpr int LNO3 = 149;
inline constexpr int LDOM = 150;
inline constexpr int LDOMR = 151;
inline constexpr int LDON = 152;
inline constexpr int LDONR = 153;
inline constexpr int LNtot = 154;
inline constexpr int LPO4 = 155;
inline constexpr int thetaN = 156;
inline constexpr int thetaP = 157;
inline constexpr int UNH4m = 158;
inline constexpr int UNO3m = 159;
inline constexpr int UDOMm = 160;
inline constexpr int UDONm = 161;
inline constexpr int UNmtot = 162;
inline constexpr int UPO4m = 163;
inline constexpr int MC = 164;
inline constexpr int MN = 165;
inline constexpr int MP = 166;
inline constexpr int lambdaC = 167;
inline constexpr int lambdaN = 168;
inline constexpr int lambdaP = 169;
inline constexpr int Rm = 170;
inline constexpr int RNm = 171;
inline constexpr int RPm = 172;
inline constexpr int TIIC = 173;
inline constexpr int TIIN = 174;
inline constexpr int TIIP = 175;
inline constexpr int MIIC = 176;
inline constexpr int MIIN = 177;
inline constexpr int MIIP = 178;
inline constexpr int NNSfix = 179;
inline constexpr int PDOM = 180;
inline constexpr int PDOMR = 181;
inline constexpr int PDON = 182;
inline constexpr int PDONR = 183;
inline constexpr int Nitr = 184;
inline constexpr int dVC = 185;
inline constexpr int dVNH4 = 186;
inline constexpr int dVNO3 = 187;
inline constexpr int dVDON = 188;
inline constexpr int dVNfix = 189;
inline constexpr int dVP = 190;
inline constexpr int dVI = 191;
inline constexpr int dVW = 192;
inline constexpr int dVtot = 193;
inline constexpr int RW = 194;
inline constexpr int Ndeptot = 195;
inline constexpr int netNmin = 196;
inline constexpr int netPmin = 197;
inline constexpr int NEP = 198;
inline constexpr int NENB = 199;
inline constexpr int NEPB = 200;
inline constexpr int Cbud = 201;
inline constexpr int BTstar = 202;
inline constexpr int LitCan = 203;
inline constexpr int gWstar = 204;
inline constexpr int UWS = 205;
inline constexpr int WmGPP = 206;
inline constexpr int SM = 207;
inline constexpr int Jday = 208;
inline constexpr int DL = 209;
inline constexpr int delta = 210;
inline constexpr int Intrcpt = 211;
inline constexpr int LAMBDA_C = 212;
inline constexpr int LAMBDA_I = 213;
inline constexpr int LAMBDA_NH4 = 214;
inline constexpr int LAMBDA_NO3 = 215;
inline constexpr int LAMBDA_DON = 216;
inline constexpr int LAMBDA_Nfix = 217;
inline constexpr int LAMBDA_P = 218;
inline constexpr int LAMBDA_W = 219;
inline constexpr int dUcdVC = 220;
inline constexpr int dUcdVW = 221;
inline constexpr int dUcIdVI = 222;
inline constexpr int dUNdVNH4 = 223;
inline constexpr int dUNdVNO3 = 224;
inline constexpr int dUNdVDON = 225;
inline constexpr int dUNdVNfix = 226;
inline constexpr int dUcdVmax = 227;
inline constexpr int BetaNRD = 228;
inline constexpr int rD = 229;
inline constexpr int RL = 230;
}  // namespace pr

// Parameters: index in the parameter table (1..157), grouped by owning process.
// Constant names are the symbols themselves. A symbol that is not a valid C++
// identifier has each invalid character replaced by '_' (and a leading '_'
// when it starts with a digit); one that is a C++ keyword, a macro of the
// standard headers or already taken in this namespace gets a trailing '_'.
namespace pa {
inline constexpr int BAmax = 1;
inline constexpr int gammaB = 2;
inline constexpr int a_sla = 3;
inline constexpr int qC = 4;
inline constexpr int theta_f = 5;
inline constexpr int theta_w = 6;
inline constexpr int psi_f = 7;
inline constexpr int psi_w = 8;
inline constexpr int z = 9;
inline constexpr int pore = 10;
inline constexpr int rho_S = 11;
inline constexpr int drain = 12;
inline constexpr int NLsfc = 13;
inline constexpr int NLe = 14;
inline constexpr int MBW = 15;
inline constexpr int IntV = 16;
inline constexpr int SNH4 = 17;
inline constexpr int etaNH4 = 18;
inline constexpr int SDOM = 19;
inline constexpr int etaDOM = 20;
inline constexpr int SDOMR = 21;
inline constexpr int etaDOMR = 22;
inline constexpr int etaPO4 = 23;
inline constexpr int ROfNH4 = 24;
inline constexpr int ROfNO3 = 25;
inline constexpr int ROfDOM = 26;
inline constexpr int ROfDOMR = 27;
inline constexpr int ROfPO4 = 28;
inline constexpr int rPaW = 29;
inline constexpr int Pnomax = 30;
inline constexpr int rPO4P = 31;
inline constexpr int rPnoW = 32;
inline constexpr int rPnoS = 33;
inline constexpr int rPocclW = 34;
inline constexpr int gC = 35;
inline constexpr int kC = 36;
inline constexpr int TxC = 37;
inline constexpr int ToC = 38;
inline constexpr int aC = 39;
inline constexpr int gI = 40;
inline constexpr int E0 = 41;
inline constexpr int kI = 42;
inline constexpr int TxL = 43;
inline constexpr int ToL = 44;
inline constexpr int aL = 45;
inline constexpr int gW = 46;
inline constexpr int kE = 47;
inline constexpr int c_smax = 48;
inline constexpr int beta = 49;
inline constexpr int gNH4 = 50;
inline constexpr int kNH4 = 51;
inline constexpr int Q10NH4 = 52;
inline constexpr int gNO3 = 53;
inline constexpr int kNO3 = 54;
inline constexpr int Q10NO3 = 55;
inline constexpr int gDOM = 56;
inline constexpr int kDOM = 57;
inline constexpr int Q10DOM = 58;
inline constexpr int gNfix = 59;
inline constexpr int Q10Nfix = 60;
inline constexpr int NH4Ccost = 61;
inline constexpr int NO3Ccost = 62;
inline constexpr int DONCcost = 63;
inline constexpr int NfixCcost = 64;
inline constexpr int gPO4 = 65;
inline constexpr int kPO4 = 66;
inline constexpr int Q10PO4 = 67;
inline constexpr int qLN = 68;
inline constexpr int qWN = 69;
inline constexpr int qRN = 70;
inline constexpr int qLNl = 71;
inline constexpr int qWNl = 72;
inline constexpr int qRNl = 73;
inline constexpr int kq = 74;
inline constexpr int qLP = 75;
inline constexpr int qWP = 76;
inline constexpr int qRP = 77;
inline constexpr int qLPl = 78;
inline constexpr int qWPl = 79;
inline constexpr int qRPl = 80;
inline constexpr int mAL = 81;
inline constexpr int mW = 82;
inline constexpr int mAR = 83;
inline constexpr int fracmin = 84;
inline constexpr int mCW = 85;
inline constexpr int mCWex = 86;
inline constexpr int qWNwl = 87;
inline constexpr int qWPwl = 88;
inline constexpr int omega = 89;
inline constexpr int rmA = 90;
inline constexpr int rmW = 91;
inline constexpr int krmW = 92;
inline constexpr int Q10R = 93;
inline constexpr int rgrow = 94;
inline constexpr int a = 95;
inline constexpr int tau = 96;
inline constexpr int Vsc = 97;
inline constexpr int epsilon = 98;
inline constexpr int lambda = 99;
inline constexpr int phiN = 100;
inline constexpr int alphaNH4 = 101;
inline constexpr int kNH4m = 102;
inline constexpr int alphaNO3 = 103;
inline constexpr int kNO3m = 104;
inline constexpr int alphaDOM = 105;
inline constexpr int kDOMm = 106;
inline constexpr int rrDOM = 107;
inline constexpr int rrDOMR = 108;
inline constexpr int qDOM = 109;
inline constexpr int qDOMR = 110;
inline constexpr int rrNitr = 111;
inline constexpr int kNH4Nitr = 112;
inline constexpr int phiP = 113;
inline constexpr int alphaPO4 = 114;
inline constexpr int kPO4m = 115;
inline constexpr int epsilonC = 116;
inline constexpr int nuN = 117;
inline constexpr int nuP = 118;
inline constexpr int psi = 119;
inline constexpr int Q10 = 120;
inline constexpr int H2Oopt = 121;
inline constexpr int Jmoist = 122;
inline constexpr int H2Omin = 123;
inline constexpr int xiII = 124;
inline constexpr int rhoII = 125;
inline constexpr int betaNfix = 126;
inline constexpr int gammaNfix = 127;
inline constexpr int qSfix = 128;
inline constexpr int SWC = 129;
inline constexpr int SB = 130;
inline constexpr int NRC = 131;
inline constexpr int CC = 132;
inline constexpr int Tcrit = 133;
inline constexpr int Tly = 134;
inline constexpr int JDstart = 135;
inline constexpr int Ddbud = 136;
inline constexpr int Ddfull = 137;
inline constexpr int JDfallstart = 138;
inline constexpr int JDfallend = 139;
inline constexpr int lat = 140;
inline constexpr int Cgain = 141;
inline constexpr int Ngain = 142;
inline constexpr int Pgain = 143;
inline constexpr int VPcrit = 144;
inline constexpr int gammaP = 145;
inline constexpr int gammaPC = 146;
inline constexpr int gammaPN = 147;
inline constexpr int a_srl = 148;
inline constexpr int rr = 149;
inline constexpr int DNH4 = 150;
inline constexpr int DNO3 = 151;
inline constexpr int DDOM = 152;
inline constexpr int DPO4 = 153;
inline constexpr int NfixI = 154;
inline constexpr int sUCI = 155;
inline constexpr int sUCc = 156;
inline constexpr int scET = 157;
}  // namespace pa

// The definition routine: identity, states, model processes each followed by
// its parameters, drivers, then the derived processes and the parameter total.
// Values and marks of the tables are left as they are.
void DefineModel(ModelData& md);

}  // namespace nuv::nuviv::r1

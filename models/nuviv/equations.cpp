/*
 * Computes the daily rates of a coupled carbon, nitrogen, phosphorus and water model of plants and
 * soil, as free functions that pass their results through one shared WorkingValues.
 * ContinuousSteps runs the chain in dependency order: environment, plant acquisition, litter and
 * requirements, effort changes, then soil, and ComputeStateDerivatives turns the finished fluxes
 * into state derivatives. The acquisition part is evaluated with slightly altered efforts first
 * and with the actual efforts last, because both runs write the same plant fields.
 * YearEndCalibration and DiscreteWaterAndDegreeDays work differently: they change parameters and
 * states directly, as jumps. Many formulas branch on the model revision.
 */
#include "equations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nuv::nuviv {

namespace {

constexpr double kPi = std::numbers::pi;

// Mass of one umol L-1 of dissolved N, C or P in one mm of soil water (g m-2),
// as the sorption quadratics and the leaching terms use it.
constexpr double kNPerUmolMm = 0.000014;
// One mm of water on one m2 is one litre, so 1 umol L-1 of carbon is 0.000001 mol times 12 g mol-1
// per m2. The N and P factors follow the same way from 14 and 31 g mol-1.
constexpr double kCPerUmolMm = 0.000012;
constexpr double kPPerUmolMm = 0.000031;

// The same conversion per m of water, the mass factor of the uptake function.
constexpr double kNUptakeFactor = 0.014;
constexpr double kCUptakeFactor = 0.012;
constexpr double kPUptakeFactor = 0.031;

// Transpiration per unit canopy conductance, daylight hour and VPD (mm).
constexpr double kTranspirationFactor = 7.775;
// CO2 uptake per unit conductance and ppm difference (g C).
constexpr double kCO2Conductance = 0.000335;

// Selects between the two sets of formulas. A branch taken here often has a partner in another
// function, such as SplitNRequirement and the RA_ derivatives, so both must change together.
bool First(const WorkingValues& w) { return w.rev == Revision::kFirst; }

// The factor is 1 at 0 degrees, so the rate constants it multiplies are values at 0 degrees. With
// q10 = 2, a Ta of 20 gives 4.
double Q10Factor(double q10, double Ta) { return std::pow(q10, Ta / 10); }

// Temperature response of photosynthesis with maximum Tx, optimum To and exponent a.
double PhotosynthesisTemperature(double Ta, double Tx, double To, double a) {
  // The product is 1 at Ta = To and, for a positive exponent, falls to 0 at Ta = Tx. Ta must not
  // exceed Tx, since the power would then have a negative base.
  return std::pow((Tx - Ta) / (Tx - To), (Tx - To) * a) * std::exp((Ta - To) * a);
}

// Dissolved concentration of a solute with total amount E (g m-2) in W mm of
// water, sorbing with capacity S per Mg of soil and affinity eta; f is the
// mass factor per umol L-1 and mm.
double SorbedEquilibrium(const WorkingValues& w, double E, double eta, double S, double f) {
  // Total E is the dissolved part f W c plus the sorbed part z rho_S S c / (eta + c). Clearing the
  // fraction gives a quadratic in c whose positive root is returned. With S = 0 it reduces to E /
  // (f W), and E = 0 gives 0. W must be above zero.
  const double b = E - f * w.W * eta - w.z * w.rho_S * S;
  return (std::sqrt(b * b + 4 * f * w.W * E * eta) + b) / (2 * f * w.W);
}

// Share of woody surface not yet covered by mid-size wood, times BW^NLe: the
// woody surface used by lichens and by interception.
double WoodySurface(const WorkingValues& w) {
  // The share is 0 without wood and approaches 1 as BW grows far beyond MBW. At BW = MBW it is 1 -
  // 1/sqrt(2), about 0.29.
  return (1 - w.MBW / std::sqrt(std::pow(w.BW, 2) + std::pow(w.MBW, 2))) * std::pow(w.BW, w.NLe);
}

// Water that can still infiltrate `supply` mm: the room left in the thawed soil.
double Infiltration(const WorkingValues& w, double supply) {
  // Pore volume in mm less the water held, scaled by the thawed share. With pore 0.5, z 1, W 400
  // and full thaw the room is 100 mm: a supply of 30 enters whole, while of 150 only 100 enters
  // and the caller books the rest as runoff.
  const double room = (1000 * w.pore * w.z - w.W) * w.fThaw;
  return room <= supply ? room : supply;
}

}  // namespace

// --- Frame and environment -------------------------------------------------

void TotalDeposition(WorkingValues& w) {
  // The two organic inputs are carbon amounts, so each is divided by its own C:N ratio before it
  // is added to the mineral N.
  w.Ndeptot = w.INH4 + w.INO3 + w.IDOM / w.qDOM + w.IDOMR / w.qDOMR;
}

// Rescales the eight efforts to a sum of 1 while keeping each at or above the floor Vsc. The part
// above the floor is what gets scaled; an effort at or below the floor ends exactly on it. At
// least one effort must exceed Vsc, because Vstar is a divisor.
void NormaliseEfforts(WorkingValues& w) {
  double sum = 0;
  for (double* v : {&w.VC, &w.VNH4, &w.VNO3, &w.VP, &w.VW, &w.VI, &w.VNfix, &w.VDON}) {
    if (*v > w.Vsc) {
      *v = *v - w.Vsc;
      sum += *v;
    } else {
      *v = 0;
    }
  }
  // With Vsc = 0.01 and excesses summing to 0.46, Vstar is 0.46 / 0.92 = 0.5. An excess of 0.23
  // then becomes 0.46 and the effort 0.47. The scaled excesses add up to 0.92 and the eight floors
  // to 0.08.
  w.Vstar = sum / (1 - 8 * w.Vsc);
  for (double* v : {&w.VC, &w.VNH4, &w.VNO3, &w.VP, &w.VW, &w.VI, &w.VNfix, &w.VDON})
    *v = *v / w.Vstar + w.Vsc;
  w.VTot = w.VC + w.VNH4 + w.VNO3 + w.VP + w.VW + w.VI + w.VNfix + w.VDON;
}

// Thaw depth relative to the layer thickness, capped at 1 when the thaw goes deeper than the
// layer. It scales uptake, drainage, infiltration, mineral P fluxes and fSoil, so it has to be set
// before any of them.
void ThawFraction(WorkingValues& w) {
  w.fThaw = w.DOT / w.z;
  if (w.fThaw > 1) w.fThaw = 1;
}

void DayOfYear(WorkingValues& w, double t) {
  const double yearLength = First(w) ? 365.25 : w.JdayD;
  const double x = std::tan(kPi * ((t + w.Tly) / yearLength - 0.50001));
  const double y = std::atan(x) + kPi / 2;
  w.Jday = std::trunc((yearLength / kPi) * y + 0.9);
}

// Day length from solar declination, which peaks on day 172, and latitude in degrees. At the
// equator x is 0 and DL is 12 hours.
void DayLength(WorkingValues& w) {
  w.delta = (23.454 * kPi / 180) * std::cos((w.Jday - 172) * 2 * kPi / 365);
  double x = -std::tan(kPi * w.lat / 180) * std::tan(w.delta);
  // Beyond the polar circles x can leave the range of acos. Clamping to 1 gives a DL of 0 in polar
  // night, and clamping to -1 gives 24 in polar day. Later steps that divide by DL test for the 0.
  if (x > 1) x = 1;
  if (x < -1) x = -1;
  w.DL = 24 * std::acos(x) / kPi;
}

double SoilWaterPotential(const WorkingValues& w, double Wx) {
  const double theta = (Wx / 1000) / w.z;
  const double theta_i = 0.92 * w.pore;
  // The exponent is fitted so that the power law passes through both known points, psi_f at
  // theta_f and psi_w at theta_w.
  const double bexp = -std::log(w.psi_f / w.psi_w) / std::log(w.theta_f / w.theta_w);
  const double psi_i = w.psi_f * std::pow(theta_i / w.theta_f, -bexp);
  // m and n define a parabola that replaces the power law above 92 percent of the pore space. They
  // make it join the power law at theta_i with the same value and reach a potential of 0 at full
  // saturation. The exponent must differ from 11.5, which would make a divisor zero.
  const double m = (11.5 - bexp) * psi_i / 0.0736;
  const double n = 0.84 - 0.08 * bexp / (11.5 - bexp);
  if (theta < theta_i) return w.psi_f * std::pow(theta / w.theta_f, -bexp);
  return -m * (theta / w.pore - n) * (theta / w.pore - 1);  // near saturation
}

void WeatherAndSoilWater(WorkingValues& w) {
  w.Ta = (w.Tmax + w.Tmin) / 2;
  w.psiS = SoilWaterPotential(w, w.W);
  // Saturation vapour pressure at the daily maximum minus that at the minimum, so the minimum
  // temperature stands in for the dew point.
  w.DELTA_E = 0.00061078 * (std::exp(17.269 * w.Tmax / (237.3 + w.Tmax)) -
                            std::exp(17.269 * w.Tmin / (237.3 + w.Tmin)));
  // Relative plant-available water: 0 at or below the water content theta_w, 1 at or above
  // theta_f, linear between.
  w.AW = (w.W / (1000 * w.z) - w.theta_w) / (w.theta_f - w.theta_w);
  if (w.AW > 1) w.AW = 1;
  if (w.AW < 0) w.AW = 0;
}

void DissolvedConcentrations(WorkingValues& w) {
  w.NH4aq = SorbedEquilibrium(w, w.ENH4, w.etaNH4, w.SNH4, kNPerUmolMm);
  w.NO3aq = w.ENO3 / (kNPerUmolMm * w.W);  // nitrate does not sorb
  w.DOM = SorbedEquilibrium(w, w.EDOM_, w.etaDOM, w.SDOM, kCPerUmolMm);
  w.DOMR = SorbedEquilibrium(w, w.EDOMR, w.etaDOMR, w.SDOMR, kCPerUmolMm);
  // The first revision splits PO4 between soil and water in a fixed proportion, so the
  // concentration is linear in EPO4. The second gives it the same saturating sorption as NH4.
  if (First(w))
    w.PO4aq = w.EPO4 / ((1000 * w.etaPO4 * w.z + w.W) * kPPerUmolMm);
  else
    w.PO4aq = SorbedEquilibrium(w, w.EPO4, w.etaPO4, w.SPO4, kPPerUmolMm);
}

// Only clears the sum before the start day. Accumulation happens in DiscreteWaterAndDegreeDays,
// and CanopyPhenology must see the cleared value.
void DegreeDayReset(WorkingValues& w) {
  if (w.Jday < w.JDstart) w.DDay = 0;
}

void CanopyPhenology(WorkingValues& w) {
  const double Dmid = (w.Ddbud + w.Ddfull) / 2;
  const double Jmid = (w.JDfallend + w.JDfallstart) / 2;
  // This factor makes the two half-parabolas of a transition meet at its midpoint. With fracmin
  // 0.2, g is 1.6: halfway through leaf-out the rising half gives 0.25 * 1.6 + 0.2 = 0.6 and the
  // upper half 1 - 0.25 * 1.6 = 0.6.
  const double g = 2 * (1 - w.fracmin);
  const double D = w.DDay, J = w.Jday;
  w.fc = w.fracmin;
  // A product of two differences that is not negative tells that D lies between the two limits,
  // here bud break and the midpoint. Both ends count as inside.
  if ((D - w.Ddbud) * (Dmid - D) >= 0)
    w.fc = std::pow((D - w.Ddbud) / (w.Ddfull - w.Ddbud), 2) * g + w.fracmin;
  else if ((w.Ddfull - D) * (D - Dmid) >= 0)
    w.fc = 1 - std::pow((w.Ddfull - D) / (w.Ddfull - w.Ddbud), 2) * g;
  else if ((D - w.Ddfull) * (w.JDfallstart - J) >= 0)
    w.fc = 1;
  else if ((J - w.JDfallstart) * (Jmid - J) >= 0)
    w.fc = 1 - std::pow((J - w.JDfallstart) / (w.JDfallend - w.JDfallstart), 2) * g;
  else if ((w.JDfallend - J) * (J - Jmid) >= 0)
    w.fc = std::pow((w.JDfallend - J) / (w.JDfallend - w.JDfallstart), 2) * g + w.fracmin;
}

// --- Plant structure and resource acquisition ---------------------------------

void PlantStructure(WorkingValues& w, const Efforts& v) {
  // Splits the plant into leaf, wood and root for a given set of efforts. The efforts come in as
  // an argument so that ReducedAcquisitions can try altered ones, but the results go into the
  // shared fields and the latest call wins.
  w.BT = w.BC / w.qC;
  w.VL = v.C + v.I;
  w.VR = v.W + v.NH4 + v.NO3 + v.DON + v.P + v.Nfix;
  const double open = 1 - w.fc;  // share of the canopy effort not yet in leaves
  // Both branches solve for BTstar, the dry weight the plant would have with its full canopy out,
  // together with the active tissue BA. They depend on each other: BTstar = BT + open * VL * BA,
  // while BA saturates towards BAmax as BTstar grows. Putting one into the other gives a
  // quadratic, solved for BTstar in the first revision and for BA in the second.
  if (First(w)) {
    const double A = w.BAmax - w.gammaB * w.BT - open * w.BAmax * w.gammaB * w.VL;
    w.BTstar = (std::sqrt(std::pow(A, 2) + 4 * w.gammaB * w.BAmax * w.BT) - A) / (2 * w.gammaB);
    w.BA = w.BAmax * w.gammaB * w.BTstar / (w.gammaB * w.BTstar + w.BAmax);
  } else {
    if (w.alloT < -1) w.alloT = -1;
    const double A = w.gammaB * w.VL * open + w.alloT;
    const double B = w.gammaB * w.BT + w.BAmax - w.BAmax * w.gammaB * w.VL * open;
    const double C = -w.BAmax * w.gammaB * w.BT;
    // With a full canopy and alloT = 0 the quadratic term vanishes. The equation is then linear,
    // and the general formula would divide by zero.
    if (A == 0)
      w.BA = -C / B;
    else
      w.BA = (std::sqrt(B * B - 4 * A * C) - B) / (2 * A);
    w.BTstar = w.VL * w.BA * open + w.BT;
  }
  // Wood is what the full-canopy weight leaves after active tissue. If VL and VR sum to 1, BL + BW
  // + BR adds up to BT again, since the leaves not on display were counted in BTstar.
  w.BW = w.BTstar - w.BA;
  w.BL = w.fc * w.VL * w.BA;
  w.L = w.a_sla * w.BL;
  w.L_max = w.a_sla * w.VL * w.BA;
  w.BR = w.VR * w.BA;
  w.RL = w.BR * w.a_srl;
  // Radius of the soil cylinder that belongs to each root: RL metres of root share z cubic metres
  // of soil per m2, so pi rD^2 = z / RL. RL must be above zero.
  w.rD = std::sqrt((w.z / kPi) / w.RL);
  // A shape factor for radial movement of solutes from distance rD to the root surface at rr,
  // which SoluteUptake uses for the depletion. Both forms divide by a difference of squares, so rD
  // and rr must not be equal.
  if (First(w)) {
    const double rD2 = std::pow(w.rD, 2), rr2 = std::pow(w.rr, 2);
    w.BetaNRD = (std::log(w.rr) - 2 * (rD2 * (std::log(w.rD) / 2 - 0.25) -
                                       rr2 * (std::log(w.rr) / 2 - 0.25)) / (rD2 - rr2)) /
                (2 * kPi);
  } else {
    const double rD4 = std::pow(w.rD, 4);
    w.BetaNRD = (1 + (rD4 - std::pow(w.rr, 4) - 4 * rD4 * std::log(w.rD / w.rr)) /
                         (2 * std::pow(std::pow(w.rD, 2) - std::pow(w.rr, 2), 2))) /
                (4 * kPi);
  }
}

// Sums a saturating light response over the canopy depth in closed form. Light falls off as
// exp(-kI l), and each leaf layer takes up q I / (I + q); integrating from 0 to L gives the
// logarithm over kI. q grows with the effort above Vsc. A DL of 0 gives no photosynthesis and
// skips the division.
double LightLimitedPhotosynthesis(const WorkingValues& w, double Vx) {
  const double q = (Vx - w.Vsc) * w.gI / w.VL;
  double P = 0;
  if (w.DL > 0) {
    const double top = w.E0 * w.ISW / w.DL;  // light at the canopy top per daylight hour
    P = std::log((top + q) / (std::exp(-w.kI * w.L) * top + q)) * (w.sUCI * w.DL * q) / w.kI;
  }
  // The CO2 correction is 1 at 360 ppm, since 1.6 * 300 / 480 = 1, and falls to 0 at 60 ppm.
  P = 1.6 * P * (w.CA - 60) / (w.CA + 120);
  return PhotosynthesisTemperature(w.Ta, w.TxL, w.ToL, w.aL) * P;
}

// Finds the conductance the root water supply can sustain, then the internal CO2 at which
// diffusion and fixation balance. It leaves c_cmax, UWp, UWS, c_cs, UCcap and Ci in the shared
// values, so the last call has to be the one with the actual efforts.
double CO2LimitedPhotosynthesis(WorkingValues& w, double Vc, double Vw) {
  w.c_cmax = w.c_smax * w.L;
  w.UWp = kTranspirationFactor * w.scET * w.DL * w.c_cmax * w.DELTA_E;
  const double rootShare = (Vw - w.Vsc) / w.VR;
  if (First(w))
    w.UWS = (1 - std::exp(-w.fThaw * w.gW * w.RL * rootShare * (w.psiS - w.psi_w))) * w.UWp;
  else
    w.UWS = (1 - std::exp(-w.kE * rootShare * w.RL)) * w.UWp * w.fThaw * w.gW * (w.psiS - w.psi_w);
  // Soil drier than psi_w would make the supply negative; the plant then takes up no water instead
  // of releasing it.
  if (w.UWS < 0) w.UWS = 0;
  w.c_cs = w.DL > 0 ? w.UWS / (kTranspirationFactor * w.scET * w.DL * w.DELTA_E) : 0;
  if (w.c_cs > w.c_cmax) w.c_cs = w.c_cmax;
  w.UCcap = PhotosynthesisTemperature(w.Ta, w.TxC, w.ToC, w.aC) * ((Vc - w.Vsc) / w.VL) * w.gC * w.L;
  // Diffusion g (CA - Ci) is set equal to fixation UCcap Ci / (kC + Ci), which gives a quadratic
  // with Ci as its positive root. With closed stomata there is nothing to balance: Ci is set to
  // CA, the division by c_cs is avoided and the returned uptake is 0.
  if (w.c_cs > 0) {
    const double h = w.CA - w.kC - w.UCcap / (kCO2Conductance * w.c_cs);
    w.Ci = (std::sqrt(h * h + 4 * w.kC * w.CA) + h) * 0.5;
  } else {
    w.Ci = w.CA;
  }
  return kCO2Conductance * w.sUCc * w.DL * w.c_cs * (w.CA - w.Ci);
}

double SoluteUptake(const WorkingValues& w, double c, double Vx, double k, double D, double g,
                    double Q, double f) {
  // Capacity for the whole root system, in proportion to the effort above Vsc relative to the
  // total root effort. At the floor it is zero.
  const double Umax = Q10Factor(Q, w.Ta) * ((Vx - w.Vsc) / w.VR) * g * w.RL;
  const double depletion = Umax * w.BetaNRD / (D * w.RL * f);
  double c0 = c;
  double h;
  if (First(w)) {
    h = k - c0 + depletion;
  } else {
    if (c0 < 0) c0 = 0;
    h = k - c0 - depletion;
  }
  // Positive root of cs^2 + h cs - k c0 = 0. The uptake below runs on this surface concentration,
  // not on the bulk value c, and is half of Umax at cs = k.
  const double cs = (std::sqrt(h * h + 4 * k * c0) - h) * 0.5;  // at the root surface
  return w.fThaw * Umax * cs / (k + cs);
}

// Linear in the effort above Vsc and in root length, with no substrate limit, unlike the uptake of
// solutes.
double NitrogenFixation(const WorkingValues& w, double Vx, double g, double Q) {
  return Q10Factor(Q, w.Ta) * w.fThaw * g * ((Vx - w.Vsc) / w.VR) * w.RL;
}

// Lowers one effort by 1 percent of its part above Vsc and leaves the others alone, so the later
// difference quotient is a partial derivative. From 0.21 with Vsc = 0.01, dV is 0.002 and the
// effort becomes 0.208. At an excess below 0.001 the step would get too small to divide by, so the
// effort is raised by 0.00001 instead. dV is then negative, which keeps the quotient's sign right.
Efforts PerturbEffort(const Efforts& v, double Efforts::*slot, double Vsc, double& dV) {
  const double x = v.*slot;
  dV = x - ((x - Vsc) * 0.99 + Vsc);
  if (dV < 0.00001) dV = -0.00001;
  Efforts p = v;
  p.*slot = x - dV;
  return p;
}

// A separate estimate of canopy photosynthesis from temperature, leaf N, CO2 and light.
// MarginalYieldsAndConductance stores it in WmGPP, and it feeds none of the fluxes here.
double CanopyGPP(const WorkingValues& w, double Lx) {
  double dpsi = w.psiS - w.psi_w;
  // Keeps the fractional power below defined when the soil is at or drier than psi_w.
  if (dpsi < 0.000001) dpsi = 0.000001;
  const double gcw = std::pow(dpsi, 0.0006575) / ((w.Tmax - w.Tmin) / 2 + 0.2653);
  const double pn = std::exp(0.06013 * w.Tmax) * 2.155 * w.BL * w.qLN / gcw;
  const double qq = 216.9196 + w.CA - pn;
  const double ci = (std::sqrt(qq * qq - 4 * (216.9196 * w.CA - 217.9 * pn)) + qq) / 2;
  const double e0 = (w.CA - ci) * gcw;
  const double E = 4.309 * std::pow(Lx, 2) / (std::pow(Lx, 2) + 1.062);
  // Combines the light-limited rate E * ISW and the diffusion-limited rate e0 as a hyperbola, so
  // the result stays below the smaller of two positive rates.
  return (0.01416 * w.DL + 0.1548) * E * w.ISW * e0 / (E * w.ISW + e0);
}

namespace {
// The values are assigned by position, so their order must match the member order of Efforts.
Efforts ActualEfforts(const WorkingValues& w) {
  return Efforts{w.VC, w.VNH4, w.VNO3, w.VP, w.VI, w.VW, w.VDON, w.VNfix};
}
}  // namespace

// Repeats the acquisition with one effort altered at a time and keeps the results for the marginal
// yields. The structure is rebuilt in each pass because an altered effort also shifts the split
// between leaves and roots. The plant fields hold altered values afterwards, so ActualAcquisitions
// has to follow. The P effort has no pass, as no marginal yield is formed for it.
void ReducedAcquisitions(WorkingValues& w) {
  const Efforts v = ActualEfforts(w);
  Efforts& r = w.reduced;
  Efforts& dV = w.dVpert;
  Efforts p;

  p = PerturbEffort(v, &Efforts::C, w.Vsc, dV.C);
  PlantStructure(w, p);
  r.C = CO2LimitedPhotosynthesis(w, p.C, p.W);

  p = PerturbEffort(v, &Efforts::W, w.Vsc, dV.W);
  PlantStructure(w, p);
  r.W = CO2LimitedPhotosynthesis(w, p.C, p.W);

  p = PerturbEffort(v, &Efforts::I, w.Vsc, dV.I);
  PlantStructure(w, p);
  r.I = LightLimitedPhotosynthesis(w, p.I);

  p = PerturbEffort(v, &Efforts::NH4, w.Vsc, dV.NH4);
  PlantStructure(w, p);
  r.NH4 = SoluteUptake(w, w.NH4aq, p.NH4, w.kNH4, w.DNH4, w.gNH4, w.Q10NH4, kNUptakeFactor);

  p = PerturbEffort(v, &Efforts::NO3, w.Vsc, dV.NO3);
  PlantStructure(w, p);
  r.NO3 = SoluteUptake(w, w.NO3aq, p.NO3, w.kNO3, w.DNO3, w.gNO3, w.Q10NO3, kNUptakeFactor);

  p = PerturbEffort(v, &Efforts::DON, w.Vsc, dV.DON);
  PlantStructure(w, p);
  // The uptake is in carbon; dividing by qDOM makes it nitrogen, comparable with the yields of
  // NH4, NO3 and fixation.
  r.DON = SoluteUptake(w, w.DOM, p.DON, w.kDOM, w.DDOM, w.gDOM, w.Q10DOM, kCUptakeFactor) / w.qDOM;

  p = PerturbEffort(v, &Efforts::Nfix, w.Vsc, dV.Nfix);
  PlantStructure(w, p);
  r.Nfix = NitrogenFixation(w, p.Nfix, w.gNfix, w.Q10Nfix);
}

// Rebuilds the plant structure with the actual efforts first, which replaces what the altered
// passes left behind, then computes the uptakes from it.
void ActualAcquisitions(WorkingValues& w) {
  PlantStructure(w, ActualEfforts(w));
  w.UCI = LightLimitedPhotosynthesis(w, w.VI);
  w.UC = CO2LimitedPhotosynthesis(w, w.VC, w.VW);
  w.UNH4 = SoluteUptake(w, w.NH4aq, w.VNH4, w.kNH4, w.DNH4, w.gNH4, w.Q10NH4, kNUptakeFactor);
  w.UNO3 = SoluteUptake(w, w.NO3aq, w.VNO3, w.kNO3, w.DNO3, w.gNO3, w.Q10NO3, kNUptakeFactor);
  w.UDOM = SoluteUptake(w, w.DOM, w.VDON, w.kDOM, w.DDOM, w.gDOM, w.Q10DOM, kCUptakeFactor);
  w.UDON = w.UDOM / w.qDOM;
  w.UNfix = NitrogenFixation(w, w.VNfix, w.gNfix, w.Q10Nfix);
  w.UPO4 = SoluteUptake(w, w.PO4aq, w.VP, w.kPO4, w.DPO4, w.gPO4, w.Q10PO4, kPUptakeFactor);
}

void MarginalYieldsAndConductance(WorkingValues& w) {
  const Efforts& r = w.reduced;
  const Efforts& dV = w.dVpert;
  // Actual minus altered acquisition over the effort step. A negative dV comes with a negative
  // numerator where uptake rises with effort, so the yield stays positive.
  w.dUcdVC = (w.UC - r.C) / dV.C;
  w.dUcdVW = (w.UC - r.W) / dV.W;
  w.dUcIdVI = (w.UCI - r.I) / dV.I;
  w.dUNdVNH4 = (w.UNH4 - r.NH4) / dV.NH4;
  w.dUNdVNO3 = (w.UNO3 - r.NO3) / dV.NO3;
  w.dUNdVDON = (w.UDON - r.DON) / dV.DON;
  w.dUNdVNfix = (w.UNfix - r.Nfix) / dV.Nfix;

  // The best carbon return on effort: light when light limits, else the better
  // of CO2 and water.
  if (w.UCI < w.UC)
    w.dUcdVmax = w.dUcIdVI;
  else
    w.dUcdVmax = w.dUcdVC > w.dUcdVW ? w.dUcdVC : w.dUcdVW;
  // The N yields below divide by this value, so a carbon return near or below zero is held at a
  // small positive number.
  if (w.dUcdVmax < 0.000001) w.dUcdVmax = 0.000001;

  // Tilts the carbon uptake credited to water and to CO2 by the difference of their yields, while
  // the two still sum to 2 UC. If CO2 effort pays more, UCc drops, and its requirement looks less
  // well met. This needs UC as the CO2-limited rate, so it must stay ahead of the line that takes
  // the smaller limit.
  w.UCW = (w.dUcdVC - w.dUcdVW) * w.beta + w.UC;
  w.UCc = (w.dUcdVW - w.dUcdVC) * w.beta + w.UC;

  if (w.UCI <= w.UC) w.UC = w.UCI;  // photosynthesis: the smaller limit

  // Conductance at which CO2 supply matches light-limited photosynthesis.
  const double cx = w.DL > 0 ? w.kC * w.UCI / (w.sUCc * w.DL * w.UCcap - w.UCI) : 2 * w.CA;
  // No finite conductance reaches the light limit when cx is at or above CA
  // (or negative): the canopy opens fully. The first revision's formula
  // divides by zero at cx = CA exactly; its conductance grows without bound
  // as cx approaches CA, so both revisions take c_cmax there as well, which
  // leaves c_c at c_cs, the limit of the formula.
  if (cx >= w.CA || cx < 0)
    w.c_cI = w.c_cmax;
  else
    w.c_cI = w.UCI / (kCO2Conductance * w.sUCc * w.DL * (w.CA - cx));

  // Stomata open no further than light can use and no further than the water supply allows. Actual
  // transpiration UW follows from this smaller conductance.
  w.c_c = w.c_cI < w.c_cs ? w.c_cI : w.c_cs;
  w.UW = kTranspirationFactor * w.scET * w.DL * w.c_c * w.DELTA_E;

  // N acquired per effort, net of the carbon the acquisition costs.
  w.yNH4 = w.dUNdVNH4 / (w.dUNdVNH4 * w.NH4Ccost / w.dUcdVmax + 1);
  // One unit of N takes 1/dUNdVNO3 of effort directly, plus the effort that earns its carbon cost.
  // With a yield of 0.5, a cost of 2 and a carbon return of 1, that is 2 + 2 = 4 units of effort,
  // so the net yield is 0.25.
  w.yNO3 = w.dUNdVNO3 / (w.dUNdVNO3 * w.NO3Ccost / w.dUcdVmax + 1);
  w.yDON = w.dUNdVDON / (w.dUNdVDON * w.DONCcost / w.dUcdVmax + 1);
  // The exponential divides the carbon cost of fixation by a factor that, for a positive NfixI,
  // grows with the cube root of wood mass.
  w.yNfix = w.dUNdVNfix /
            (w.dUNdVNfix * w.NfixCcost / (std::exp(std::pow(w.BW, 1.0 / 3) * w.NfixI) * w.dUcdVmax) + 1);

  w.UNtot = w.UNH4 + w.UNO3 + w.UDON + w.UNfix;
  w.WmGPP = CanopyGPP(w, w.L);
  w.WUE = w.UW > 0 ? w.UC / w.UW : 0;
}

void MineralPTransformations(WorkingValues& w) {
  // In the first revision plant effort above VPcrit speeds up weathering of PA, and sorption to
  // Pno slows as Pno nears its maximum z * rho_S * Pnomax. The second drops both here; its plant
  // effort acts on detrital P in MicrobialProcesses.
  if (First(w)) {
    w.PaW = w.rPaW * w.PA;
    if (w.VP > w.VPcrit) w.PaW = w.PaW + (w.VP - w.VPcrit) * w.gammaP * w.PA * w.BA;
    w.PaW = w.PaW * w.fThaw;
    w.PO4P = w.fThaw * w.rPO4P * w.PO4aq * (w.z * w.rho_S * w.Pnomax - w.Pno);
  } else {
    w.PaW = w.fThaw * w.rPaW * w.PA;
    w.PO4P = w.fThaw * w.rPO4P * w.PO4aq;
  }
  w.PnoW = w.fThaw * w.rPnoW * w.Pno;
  w.PocclW = w.fThaw * w.rPocclW * w.Poccl;
  w.PnoS = w.fThaw * w.rPnoS * w.Pno;
}

// --- Litter, respiration, requirements and effort allocation ------------------

void TissueConcentrations(WorkingValues& w) {
  // Target N and P concentrations, as averages weighted by tissue mass. The second revision also
  // keeps in the plant the N and P withdrawn from leaves that are not out, the difference between
  // leaf and litter concentration. With a full canopy BL equals VL * BA and both revisions agree.
  if (First(w)) {
    w.qN = (w.qLN * w.BL + w.qWN * w.BW + w.qRN * w.BR) / w.BT;
    w.qP = (w.qLP * w.BL + w.qWP * w.BW + w.qRP * w.BR) / w.BT;
  } else {
    w.qN = (w.VL * w.BA * (w.qLN - w.qLNl) + w.qLNl * w.BL + w.qWN * w.BW + w.qRN * w.BR) / w.BT;
    w.qP = (w.VL * w.BA * (w.qLP - w.qLPl) + w.qLPl * w.BL + w.qWP * w.BW + w.qRP * w.BR) / w.BT;
  }
  w.aqN = w.BN / w.BT;
  w.aqP = w.BP / w.BT;
}

namespace {
// Plant P weathering effort beyond VPcrit, as the dry weight it works with.
double WeatheringEffort(const WorkingValues& w) { return w.gammaP * (w.VP - w.VPcrit) * w.BA; }
}  // namespace

void Litter(WorkingValues& w) {
  // Canopy litter: leaf fall as two half-parabolas around Jmid, plus evergreen turnover.
  w.Jmid = (w.JDfallend + w.JDfallstart) / 2;
  const double width = w.JDfallend - w.JDfallstart;
  // This is the slope of the autumn parabola in CanopyPhenology, applied to the full canopy mass.
  // Over a fall of 40 days, day 10 sheds 4 * 10 / 1600 = 2.5 percent of the deciduous share; over
  // the whole period the two halves sum to that share once.
  const double fall = 4 * (1 - w.fracmin) * w.VL * w.BA;
  w.LitCan = 0;
  if ((w.Jday - w.JDfallstart) * (w.Jmid - w.Jday) >= 0)
    w.LitCan = fall * (w.Jday - w.JDfallstart) / std::pow(width, 2);
  // At Jmid both tests hold and give the same value, so the overwriting is harmless. Outside the
  // fall period neither holds and only the evergreen turnover below remains.
  if ((w.JDfallend - w.Jday) * (w.Jday - w.Jmid) >= 0)
    w.LitCan = fall * (w.JDfallend - w.Jday) / std::pow(width, 2);
  w.LitCan = w.mAL * w.VL * w.BA * w.fracmin + w.LitCan;

  // Coarse woody litter, dry weight first.
  if (First(w)) {
    w.LCWC = std::pow(w.BW, w.mCWex) * w.mCW;
    w.LCWN = w.BN * w.LCWC * w.qWNwl / (w.qN * w.BT);
    w.LCWP = w.BP * w.LCWC * w.qWPwl / (w.qP * w.BT);
  } else {
    // Wood loss per unit of wood is a base rate mCW plus a bell-shaped addition that peaks at BW =
    // Winf.
    w.LCWC = (std::exp(-w.Wslope * std::pow(w.BW - w.Winf, 2)) * w.mCWex + w.mCW) * w.BW;
    w.LCWN = w.LCWC * w.qWNwl;
    w.LCWP = w.LCWC * w.qWPwl;
  }
  // Turns dry weight into carbon with the plant's actual carbon content. The N and P fluxes above
  // need the dry weight, so this conversion must come after them.
  w.LCWC = w.BC * w.LCWC / w.BT;

  // Fine litter. The first revision charges the plant's P weathering cost as
  // each flux is formed; the second adds it with the requirements.
  const double woodTurnover = First(w) ? w.mW * w.BA * w.BW / (w.BA + w.BW) : w.mW * w.BW;
  const bool weathering = w.VP > w.VPcrit;
  w.LitC = (woodTurnover + w.mAR * w.BR + w.LitCan) * w.BC / w.BT;
  if (First(w) && weathering) w.LitC = w.LitC + w.gammaPC * WeatheringEffort(w);
  // Litter concentrations are scaled by the plant's actual N over its target N. A plant holding 80
  // percent of its target sheds litter with 80 percent of the nominal N.
  w.LitN = (woodTurnover * w.qWNl + w.mAR * w.BR * w.qRNl + w.LitCan * w.qLNl) * w.BN / (w.qN * w.BT);
  if (First(w) && weathering) w.LitN = w.LitN + w.gammaPN * WeatheringEffort(w);
  w.LitP = (woodTurnover * w.qWPl + w.mAR * w.BR * w.qRPl + w.LitCan * w.qLPl) * w.BP / (w.qP * w.BT);

  if (First(w)) {
    w.NUE = w.LitC / w.LitN;
    w.PUE = w.LitC / w.LitP;
  } else {
    w.NUE = (w.LitC + w.LCWC) / (w.LitN + w.LCWN);
    w.PUE = (w.LitC + w.LCWC) / (w.LitP + w.LCWP);
  }
}

namespace {
// Carbon spent on acquiring N.
double NAcquisitionCost(const WorkingValues& w) {
  return w.UNH4 * w.NH4Ccost + w.UNO3 * w.NO3Ccost + w.UDON * w.DONCcost + w.UNfix * w.NfixCcost;
}
}  // namespace

void RespirationAndNPP(WorkingValues& w) {
  // Maintenance respiration follows tissue N, not carbon. The exponential, for a positive krmW,
  // lowers the rate per unit of wood as the wood mass grows.
  w.RCm = (std::exp(-w.BW * w.krmW) * w.rmW * w.qWN * w.BW + (w.qLN * w.BL + w.qRN * w.BR) * w.rmA) *
          Q10Factor(w.Q10R, w.Ta);
  const double cost = NAcquisitionCost(w);
  w.NPP = w.UC - w.RCm - cost;
  if (First(w)) {
    // Growth respiration is taken out of the surplus only. A surplus of 12 with rgrow 0.2 becomes
    // an NPP of 10, and the other 2 are respired. A deficit passes through unchanged.
    if (w.NPP > 0) w.NPP = w.NPP / (1 + w.rgrow);
    w.RCPt = w.RCm + cost + w.rgrow * w.NPP;
  } else {
    w.RCPt = w.RCm + cost;
    if (w.NPP > 0) {
      w.NPP = w.NPP / (1 + w.rgrow);
      w.RCPt = w.RCPt + w.rgrow * w.NPP;  // growth respiration on the new NPP
    }
  }
}

void Requirements(WorkingValues& w) {
  const double cost = NAcquisitionCost(w);
  // Geometric mean of actual over target N and P. It is above 1 in a nutrient-rich plant, which
  // for a positive kq raises the carbon requirement.
  const double nutrientStatus = std::sqrt((w.BN / (w.BT * w.qN)) * (w.BP / (w.BT * w.qP)));
  if (First(w)) {
    w.RCg = std::pow(nutrientStatus, w.kq) * (1 + w.rgrow) * w.LitC;
    w.RNg = std::pow((w.qN * w.BT) / w.BN, w.kq) * w.LitN;
    w.RPg = std::pow((w.qP * w.BT) / w.BP, w.kq) * w.LitP;
    w.RC = w.Cgain * (w.RCm + w.RCg + cost);
    w.RNT = w.Ngain * w.RNg;
    w.RP = w.Pgain * w.RPg;
  } else {
    w.RCg = std::pow(nutrientStatus, w.kq) * (w.LitC + w.LCWC) * w.Cgain * (1 + w.rgrow);
    // The nearer a plant is to running out of N, the more it asks for. With qN * BT = 20, BN = 10
    // and kq = 1, the requirement is twice the N lost in litter, before the gain.
    w.RNg = std::pow((w.qN * w.BT) / w.BN, w.kq) * (w.LitN + w.LCWN) * w.Ngain;
    w.RPg = std::pow((w.qP * w.BT) / w.BP, w.kq) * (w.LitP + w.LCWP) * w.Pgain;
    w.RNT = w.RNg;
    w.RP = w.RPg;
    w.RC = w.RCm + w.RCg + cost;
    // The C and N the plant spends on weathering P (the P itself is released in the soil).
    if (w.VP > w.VPcrit) {
      const double x = WeatheringEffort(w);
      // Adds to the litter after RCg and RNg have been formed from it, so the growth terms do not
      // include the weathering cost. The soil derivatives later read the enlarged litter.
      w.LitC = w.LitC + w.gammaPC * x;
      w.LitN = w.LitN + w.gammaPN * x;
      w.RC = w.RC + w.gammaPC * x;
      w.RNT = w.RNT + w.gammaPN * x;
    }
  }
  w.RW = kTranspirationFactor * w.scET * w.DL * w.c_cs * w.DELTA_E;
  if (w.RW < 0) w.RW = 0;
}

// Divides the N requirement among the four sources, with more going to those that return more N
// per effort. The RA_ source averages hold requirements in the first revision and yields in the
// second, as ComputeStateDerivatives sets them.
void SplitNRequirement(WorkingValues& w) {
  double wNH4, wNO3, wDON, wNfix;
  if (First(w)) {
    // Weights from the current effort yields, Gaussian around the best one.
    const double ymax = std::max({w.yNH4, w.yNO3, w.yDON, w.yNfix});
    auto weight = [&](double y, double RA) {
      // A source whose yield is 10 percent below the best, with epsilon 0.1, gets exp(-1), about
      // 0.37, against 1 for the best. If no yield is positive the averages serve as weights.
      return ymax > 0 ? std::exp(-std::pow((y - ymax) / (ymax * w.epsilon), 2)) : RA;
    };
    wNH4 = weight(w.yNH4, w.RA_NH4);
    wNO3 = weight(w.yNO3, w.RA_NO3);
    wDON = weight(w.yDON, w.RA_DON);
    wNfix = weight(w.yNfix, w.RA_Nfix);
  } else {
    // Weights from the average yields: a smooth step from 0 to 1 over the
    // top epsilon of the range.
    const double eps = w.epsilon;
    w.RAmax = (1 - eps) * std::max({w.RA_NH4, w.RA_NO3, w.RA_DON, w.RA_Nfix});
    auto weight = [&](double RA) {
      // Without a positive average yield there is no ranking, and the four sources share equally.
      if (!(w.RAmax > 0)) return 1.0;
      const double r = RA / w.RAmax;
      if (r < 1 - eps) return 0.0;
      if (r > 1) return 1.0;
      // A cubic step with flat ends: at r = 1 - eps it is 0, halfway it is 0.5 and at r = 1 it is
      // 1. The best source has r = 1 / (1 - eps), so with eps between 0 and 1 it gets full weight.
      return std::pow(r - 1 + eps, 2) * (2 + eps - 2 * r) / std::pow(eps, 3);
    };
    wNH4 = weight(w.RA_NH4);
    wNO3 = weight(w.RA_NO3);
    wDON = weight(w.RA_DON);
    wNfix = weight(w.RA_Nfix);
  }
  w.sumUy = wNH4 + wNO3 + wDON + wNfix;
  const double total = First(w) ? w.RNT : w.RA_N;
  w.RNH4 = total * wNH4 / w.sumUy;
  w.RNO3 = total * wNO3 / w.sumUy;
  w.RDON = total * wDON / w.sumUy;
  w.RNfix = total * wNfix / w.sumUy;
}

void RequirementRatioMean(WorkingValues& w) {
  // Requirements the N ratios compare: the split of this call in the second
  // revision, the running averages in the first.
  const double rNH4 = First(w) ? w.RA_NH4 : w.RNH4;
  const double rNO3 = First(w) ? w.RA_NO3 : w.RNO3;
  const double rDON = First(w) ? w.RA_DON : w.RDON;
  const double rNfix = First(w) ? w.RA_Nfix : w.RNfix;
  auto ratio = [&](double R, double U, double q) {
    // With lambda above 1 the ratio exceeds 1 for a resource that is short: lambda 2, R 3 and U 1
    // give about 7/5 = 1.4. The small terms avoid 0/0 when both R and U are zero. The ratio is
    // then 1 / PHIold, which EffortChanges turns into almost no change.
    return (w.lambda * R + U + 0.0001 * q) / (w.lambda * U + R + 0.0001 * q * w.PHIold);
  };
  double previous = 1;
  w.PHIold = 1;
  w.PHI = 100;
  w.phiPasses = 0;
  // The ratios depend on PHI and PHI on the ratios, so both are iterated until two successive
  // values of PHI differ by at most 0.001. PHI starts at 100 to force a first pass, and the pass
  // limit ends a series that does not settle.
  while (std::fabs(w.PHIold - w.PHI) > 0.001 && w.phiPasses < kMaxPhiPasses) {
    w.PHIold = previous;
    w.LAMBDA_C = ratio(w.RA_C, w.UA_C, w.qC);
    w.LAMBDA_NH4 = ratio(rNH4, w.UA_NH4, w.qN);
    w.LAMBDA_NO3 = ratio(rNO3, w.UA_NO3, w.qN);
    w.LAMBDA_DON = ratio(rDON, w.UA_DON, w.qN);
    w.LAMBDA_Nfix = ratio(rNfix, w.UA_Nfix, w.qN);
    w.LAMBDA_P = ratio(w.RA_P, w.UA_P, w.qP);
    // Light and water are held against the same carbon requirement as CO2, but each against its
    // own average uptake.
    w.LAMBDA_I = ratio(w.RA_C, w.UA_I, w.qC);
    w.LAMBDA_W = ratio(w.RA_C, w.UA_W, w.qC);
    double phi = 1;
    phi *= std::pow(1 / w.LAMBDA_C, w.VC);
    phi *= std::pow(1 / w.LAMBDA_NH4, w.VNH4);
    phi *= std::pow(1 / w.LAMBDA_NO3, w.VNO3);
    phi *= std::pow(1 / w.LAMBDA_DON, w.VDON);
    phi *= std::pow(1 / w.LAMBDA_Nfix, w.VNfix);
    phi *= std::pow(1 / w.LAMBDA_P, w.VP);
    phi *= std::pow(1 / w.LAMBDA_I, w.VI);
    phi *= std::pow(1 / w.LAMBDA_W, w.VW);
    // The inverse of the geometric mean of the ratios, weighted by effort. Because of this choice
    // the effort changes cancel out in EffortChanges.
    w.PHI = phi;
    previous = phi;
    ++w.phiPasses;
  }
}

// An effort grows when its ratio lies above the weighted mean and shrinks below it. With positive
// ratios and efforts summing to 1, the changes sum to zero, so effort moves between resources and
// the total is kept. dVtot shows any departure from that.
void EffortChanges(WorkingValues& w) {
  auto change = [&](double& LAMBDA, double V) {
    if (LAMBDA > 0) return std::log(w.PHI * LAMBDA) * V * w.a;
    // A ratio of zero or less has no logarithm. It is set to the neutral value 1 / PHI and the
    // effort stays as it is.
    LAMBDA = 1 / w.PHI;
    return 0.0;
  };
  w.dVC = change(w.LAMBDA_C, w.VC);
  w.dVNH4 = change(w.LAMBDA_NH4, w.VNH4);
  w.dVNO3 = change(w.LAMBDA_NO3, w.VNO3);
  w.dVDON = change(w.LAMBDA_DON, w.VDON);
  w.dVNfix = change(w.LAMBDA_Nfix, w.VNfix);
  w.dVP = change(w.LAMBDA_P, w.VP);
  w.dVI = change(w.LAMBDA_I, w.VI);
  w.dVW = change(w.LAMBDA_W, w.VW);
  w.dVtot = w.dVC + w.dVNH4 + w.dVNO3 + w.dVDON + w.dVNfix + w.dVP + w.dVI + w.dVW;
}

// --- Soil ---------------------------------------------------------------------

void DrainageAndLeaching(WorkingValues& w) {
  w.RO = w.fThaw * w.drain * (w.W - w.theta_f * 1000 * w.z);  // water above field capacity
  if (w.RO < 0) w.RO = 0;
  // Water flux times concentration times the mass factor. Draining 10 mm at 50 umol L-1 with
  // ROfNH4 = 1 carries 10 * 50 * 0.000014 = 0.007 g N per m2.
  w.LNH4 = w.RO * w.ROfNH4 * w.NH4aq * kNPerUmolMm;
  w.LNO3 = w.RO * w.ROfNO3 * w.NO3aq * kNPerUmolMm;
  w.LDOM = w.RO * w.ROfDOM * w.DOM * kCPerUmolMm;
  w.LDOMR = w.RO * w.ROfDOMR * w.DOMR * kCPerUmolMm;
  w.LDON = w.LDOM / w.qDOM;
  w.LDONR = w.LDOMR / w.qDOMR;
  w.LPO4 = w.RO * w.ROfPO4 * w.PO4aq * kPPerUmolMm;
  w.LNtot = w.LNH4 + w.LNO3 + w.LDON + w.LDONR;
}

void DecompositionEnvironment(WorkingValues& w) {
  const double wfp = w.W / (w.z * 1000 * w.pore);  // water-filled pore fraction
  const double span = w.H2Oopt - w.H2Omin;
  // The response is 1 at the optimum H2Oopt and 0 at H2Omin, where the fraction becomes 1/1.
  // Jmoist changes the curve's shape between them.
  const double moisture =
      1 - std::pow((w.H2Oopt - wfp) / span, 2) / (((wfp - w.H2Omin) / span) * w.Jmoist + 1);
  w.fSoil = Q10Factor(w.Q10, w.Ta) * w.fThaw * moisture;
  // Keeps decomposition barely running in frozen or very dry soil. At exactly 0 the microbial
  // consumptions would vanish and the efficiencies in MicrobialProcesses would become 0/0.
  if (w.fSoil < 1e-09) w.fSoil = 1e-09;
}

void OrganicMatterTransfers(WorkingValues& w) {
  // Woody debris passes to detritus at the same fraction for C, N and P, so its composition does
  // not change on the way.
  w.LCWCa = w.omega * w.fSoil * w.WC;
  w.LCWNa = w.omega * w.fSoil * w.WN;
  w.LCWPa = w.omega * w.fSoil * w.WP;

  // The transfer into the S pools takes N and P at fixed ratios to carbon, whatever the detritus
  // contains. The release from those pools below takes one fraction of each, so it carries the
  // pools' own composition.
  w.TIIC = w.fSoil * w.xiII * w.DC;
  w.TIIN = w.TIIC / (First(w) ? w.phiN : w.phiNII);
  w.TIIP = w.TIIC / (First(w) ? w.phiP : w.phiPII);
  w.MIIC = w.fSoil * w.rhoII * w.SC;
  w.MIIN = w.fSoil * w.rhoII * w.SN;
  w.MIIP = w.fSoil * w.rhoII * w.SP;

  // Lichens on woody surfaces, and free-living fixers when the soil is N-poor.
  w.NNSfix = WoodySurface(w) * w.fSoil * w.betaNfix;
  if (w.DC / w.DN > w.qSfix)
    w.NNSfix = w.NNSfix + w.fSoil * w.gammaNfix * (w.DC / w.DN - w.qSfix) * w.DC;
}

void MicrobialProcesses(WorkingValues& w) {
  // The C:N and C:P at which consumed material would match microbial demand at the carbon
  // efficiency epsilonC. The uptake and efficiency formulas below measure supply against them.
  w.thetaN = w.phiN / w.epsilonC;
  w.thetaP = w.phiP / w.epsilonC;
  const double rate = First(w) ? w.fSoil * w.psi : w.fSoil;
  const double DC2 = std::pow(w.DC, 2);
  // DC^2 / (thetaN * DN) is DC times the detrital C:N relative to thetaN, so microbes take up more
  // mineral N the poorer the detritus is in it. DN must be above zero, and DP likewise for
  // phosphorus.
  w.UNH4m = DC2 * rate * w.alphaNH4 * w.NH4aq / (w.thetaN * w.DN * (w.kNH4m + w.NH4aq));
  w.UNO3m = DC2 * rate * w.alphaNO3 * w.NO3aq / (w.thetaN * w.DN * (w.kNO3m + w.NO3aq));
  w.UPO4m = DC2 * rate * w.alphaPO4 * w.PO4aq / (w.thetaP * w.DP * (w.kPO4m + w.PO4aq));
  if (First(w))
    w.UDOMm = rate * w.alphaDOM * w.DOM / (w.kDOMm + w.DOM);
  else
    w.UDOMm = rate * w.alphaDOM * w.DC * w.DOM / (w.kDOMm + w.DOM);
  w.UDONm = w.UDOMm / w.qDOM;
  w.UNmtot = w.UDONm + w.UNH4m + w.UNO3m;

  w.MC = w.fSoil * w.psi * w.DC + w.UDOMm;
  w.MN = w.fSoil * w.nuN * w.DN + w.UNH4m + w.UNO3m + w.UDONm;
  w.MP = w.fSoil * w.nuP * w.DP + w.UPO4m;
  // The three efficiencies share this denominator so that what microbes retain has a fixed
  // composition: lambdaC * MC over lambdaN * MN is epsilonC * thetaN = phiN, and likewise phiP for
  // phosphorus. When MC, thetaN * MN and thetaP * MP are equal, lambdaN and lambdaP are 1/3 and
  // lambdaC is epsilonC / 3.
  const double den = w.thetaN * w.MN * w.thetaP * w.MP + w.MC * w.thetaP * w.MP + w.MC * w.thetaN * w.MN;
  w.lambdaC = w.epsilonC * w.thetaN * w.MN * w.thetaP * w.MP / den;
  w.lambdaN = w.MC * w.thetaP * w.MP / den;
  w.lambdaP = w.MC * w.thetaN * w.MN / den;
  // What is not retained is released: carbon as respiration, N and P as gross mineralisation.
  // Budgets subtracts the uptake again to get the net values.
  w.Rm = (1 - w.lambdaC) * w.MC;
  w.RNm = (1 - w.lambdaN) * w.MN;
  w.RPm = (1 - w.lambdaP) * w.MP;
  // P released by the plant's weathering effort.
  if (!First(w) && w.VP > w.VPcrit) w.RPm = w.RPm + (w.VP - w.VPcrit) * w.gammaP * w.DP * w.BA;
}

void DOMProductionAndNitrogenTransformations(WorkingValues& w) {
  w.PDOM = w.fSoil * w.rrDOM * w.DC * w.DN;
  w.PDOMR = w.fSoil * w.rrDOMR * w.DC * w.DN;
  w.PDON = w.PDOM / w.qDOM;
  w.PDONR = w.PDOMR / w.qDOMR;
  w.Nitr = w.fSoil * w.rrNitr * w.NH4aq / (w.kNH4Nitr + w.NH4aq);
  if (!First(w)) {
    // Denitrification is proportional to the water content above theta0 and saturates with
    // nitrate. Drier soil would give a negative rate, which is set to 0.
    w.DNtr = Q10Factor(w.Q10, w.Ta) * (w.W / (w.z * 1000) - w.theta0) * w.aDNtr * w.NO3aq /
             (w.kDNtr + w.NO3aq);
    if (w.DNtr < 0) w.DNtr = 0;
  }
}

void Budgets(WorkingValues& w) {
  w.netNmin = w.RNm - w.UNH4m - w.UNO3m + w.PDON - w.UDONm;
  w.netPmin = w.RPm - w.UPO4m;
  // The second revision also counts the carbon leaving the S pools as respired, in addition to Rm.
  w.NEP = First(w) ? w.NPP - w.Rm : w.NPP - w.Rm - w.MIIC;
  w.NENB = w.INH4 + w.INO3 + w.UNfix + w.IDOM / w.qDOM + w.IDOMR / w.qDOMR - w.LNH4 - w.LNO3 -
           w.LDOM / w.qDOM - w.LDOMR / w.qDOMR;
  w.NEPB = w.IPO4 - w.LPO4;
  w.Cbud = w.NPP - w.Rm + w.IDOM + w.IDOMR - w.LDOM - w.LDOMR;
  // Snowmelt and interception exist only in discrete-step calls.
  w.SM = 0;
  w.Intrcpt = 0;
}

// Runs the steps so that each finds its inputs ready. Thaw and day number come first,
// concentrations before uptake, and litter before the requirements built on it. The soil steps
// come last because they use plant results such as BW and VP.
void ContinuousSteps(WorkingValues& w, double t) {
  ThawFraction(w);
  DayOfYear(w, t);
  DayLength(w);
  WeatherAndSoilWater(w);
  DissolvedConcentrations(w);
  DegreeDayReset(w);
  CanopyPhenology(w);

  // These three belong together in this order: altered acquisitions, then the actual ones that
  // overwrite them, then the yields from their differences.
  ReducedAcquisitions(w);
  ActualAcquisitions(w);
  MarginalYieldsAndConductance(w);
  MineralPTransformations(w);

  TissueConcentrations(w);
  Litter(w);
  RespirationAndNPP(w);
  Requirements(w);
  SplitNRequirement(w);
  RequirementRatioMean(w);
  EffortChanges(w);

  DrainageAndLeaching(w);
  DecompositionEnvironment(w);
  OrganicMatterTransfers(w);
  MicrobialProcesses(w);
  DOMProductionAndNitrogenTransformations(w);
  Budgets(w);
}

// --- Discrete steps -----------------------------------------------------------

bool YearEndCalibration(WorkingValues& w) {
  // Acts on day 365 and only when calibrate is above -100, so a value such as -999 turns it off.
  // It moves parameters one fixed fraction towards yearly targets: with calibrate 0.05 a value of
  // 2.0 becomes 2.1 or 1.9. There is no dead band, so a parameter near its target alternates
  // around it from year to year.
  w.calibrated = false;
  if (!(w.calibrate > -100) || !(std::fabs(w.Jday - 365) < 0.001)) return false;
  w.calibrated = true;

  auto raise = [&](double& p) { p = (1 + w.calibrate) * p; };
  auto lower = [&](double& p) { p = (1 - w.calibrate) * p; };
  // Rate too high when the yearly total exceeds its target.
  auto towardsTotal = [&](double& p, double total, double target) {
    if (total > target) lower(p); else raise(p);
  };
  // Turnover too slow when the pool is at or above its target.
  auto towardsPool = [&](double& p, double pool, double target) {
    if (pool >= target) raise(p); else lower(p);
  };
  const double yearShare = 1 - w.VLtar - w.VW;  // effort left after canopy and water
  const double VN = w.fracVN * yearShare;

  // Allocation gains.
  if (w.VC + w.VI > w.VLtar) lower(w.Cgain); else raise(w.Cgain);
  if (w.VNH4 + w.VNO3 + w.VDON + w.VNfix > VN) lower(w.Ngain); else raise(w.Ngain);
  if (w.VP > (1 - w.fracVN) * yearShare) lower(w.Pgain); else raise(w.Pgain);

  // Photosynthesis constants from the GPP total; when GPP falls short, raise
  // the constant of the effort that grew most since last year.
  if (w.cumGPP - 100 >= w.GPPtar) {
    lower(w.gC);
    lower(w.gI);
  } else {
    // Growth is measured against the values stored at the last effort reset, so this must come
    // before the reset below overwrites them.
    const double rC = w.VC / w.lastVC, rI = w.VI / w.lastVI, rW = w.VW / w.lastVW;
    if (rC > rI && rC > rW)
      raise(w.gC);
    else if (rI > rC && rI > rW)
      raise(w.gI);
    else
      raise(w.gW);
  }

  // Effort reset.
  w.VC = w.VLtar / 2;
  w.VI = w.VLtar - w.VC;
  w.VW = w.VWtar;
  w.lastVC = w.VC;
  w.lastVI = w.VI;
  w.lastVW = w.VW;
  // A yearly target of exactly zero shuts that N source down: its effort goes to the floor, and
  // the scaling below leaves it there.
  if (w.UNH4tar == 0) w.VNH4 = w.Vsc;
  if (w.UNO3tar == 0) w.VNO3 = w.Vsc;
  if (w.UDONtar == 0) w.VDON = w.Vsc;
  if (w.UNfixtar == 0) w.VNfix = w.Vsc;
  // Scales the excess over the floor so that the four N efforts sum to their share. With fracVN
  // 0.5, VLtar 0.5, VW 0.1 and Vsc 0.01 the share is 0.2. If they now sum to 0.36, s is 0.16 /
  // 0.32 = 0.5, and an effort of 0.21 becomes 0.11. At least one of them must be above Vsc.
  const double s = (w.fracVN * (1 - w.VLtar - w.VW) - 4 * w.Vsc) /
                   (w.VNH4 + w.VDON + w.VNO3 + w.VNfix - 4 * w.Vsc);
  for (double* v : {&w.VNH4, &w.VDON, &w.VNO3, &w.VNfix}) *v = (*v - w.Vsc) * s + w.Vsc;
  // P takes the remainder, so the eight efforts sum to 1 again. It therefore has to be set last.
  w.VP = 1 - w.VLtar - w.VW - w.VNH4 - w.VNO3 - w.VDON - w.VNfix;

  // Rate parameters, from yearly totals (cumulative states start at 100) and pools.
  towardsTotal(w.aDNtr, w.cumDNtr - 100, w.DNtrTar);
  towardsTotal(w.rPO4P, w.cumPO4P - 100, w.PO4Ptar);
  towardsTotal(w.gPO4, w.cumPup - 100, w.UPtar);
  towardsTotal(w.gW, w.cumET - 100, w.ETtar);
  towardsTotal(w.gNH4, w.cumUNH4 - 100, w.UNH4tar);
  towardsTotal(w.gNO3, w.cumUNO3 - 100, w.UNO3tar);
  towardsTotal(w.gDOM, w.cumUDON - 100, w.UDONtar);
  towardsTotal(w.gNfix, w.cumNfix - 100, w.UNfixtar);
  towardsTotal(w.alphaNH4, w.cumUNH4m - 100, w.UNH4mtar);
  towardsTotal(w.alphaNO3, w.cumUNO3m - 100, w.UNO3mtar);
  towardsTotal(w.alphaDOM, w.cumUDOMm - 100, w.UDOMmtar);
  towardsTotal(w.alphaPO4, w.cumUPO4m - 100, w.UPO4mtar);
  towardsTotal(w.rrDOM, w.cumPDOM - 100, w.PDOMtar);
  towardsTotal(w.rrDOMR, w.cumPDOMR - 100, w.PDOMRtar);
  towardsTotal(w.xiII, w.cumTIIC - 100, w.TIICtar);
  towardsTotal(w.rhoII, w.cumMIIC - 100, w.TIICtar);
  for (double* p : {&w.mAL, &w.mW, &w.mAR}) towardsTotal(*p, w.cumlitC - 100, w.LitCtar);
  for (double* p : {&w.qLNl, &w.qWNl, &w.qRNl}) towardsTotal(*p, w.cumlitN - 100, w.LitNtar);
  for (double* p : {&w.qLPl, &w.qWPl, &w.qRPl}) towardsTotal(*p, w.cumlitP - 100, w.LitPtar);
  for (double* p : {&w.rmA, &w.rmW}) towardsPool(*p, w.BC, w.BCtar);
  towardsPool(w.psi, w.DC, w.DCtar);
  towardsPool(w.nuN, w.DN, w.DNtar);
  towardsPool(w.nuP, w.DP, w.DPtar);
  // A second adjustment of the same two rates, this time by NPP. When it agrees with the one by
  // biomass the steps multiply, for calibrate 0.05 to 1.1025 upwards; when they disagree the net
  // factor is 0.9975.
  for (double* p : {&w.rmA, &w.rmW}) towardsPool(*p, w.cumNPP - 100, w.NPPtar);
  // Unlike towardsTotal, a total exactly on target lowers the rate here.
  if (w.cumLCWC - 100 >= w.LCWCtar) lower(w.mCW); else raise(w.mCW);
  if (w.cumNitr - 100 >= w.Nitrtar) lower(w.rrNitr); else raise(w.rrNitr);
  towardsPool(w.omega, w.WC, w.WCtar);
  towardsPool(w.ROfDOM, w.EDOM_, w.DOMtar);
  towardsPool(w.ROfDOMR, w.EDOMR, w.DOMRtar);
  towardsPool(w.ROfNH4, w.ENH4, w.NH4tar);
  towardsPool(w.ROfNO3, w.ENO3, w.NO3tar);
  towardsPool(w.ROfPO4, w.EPO4, w.PO4tar);
  towardsPool(w.rPaW, w.PA, w.PAtar - w.deltaPA);
  towardsPool(w.rPnoW, w.Pno, w.Pnotar + w.deltaPno);
  towardsPool(w.rPocclW, w.Poccl, w.Poccltar + w.deltaPoccl);
  return true;
}

void DiscreteWaterAndDegreeDays(WorkingValues& w, double dt) {
  // Degree days.
  if (w.Jday >= w.JDstart)
    w.DDay = (w.Ta > 0 ? w.Ta : 0) * dt + w.DDay;
  else
    w.DDay = 0;

  // Snowmelt.
  w.Ts = w.Ta <= 2.5 ? w.Ta - 2.5 : 0;
  bool melting;
  if (First(w)) {
    w.SM = (std::pow(w.Ta, 4) * w.SB - std::pow(w.Ts, 4)) * 4.9e-09 + w.SWC * w.ISW;
    melting = w.Ta > w.CC;
  } else {
    // The long-wave factor carries exp(+kI L), unlike the short-wave factor.
    w.SM = (std::pow(273.15 + w.Ta, 4) * (1 - std::exp(w.kI * w.L)) * w.SB -
            std::pow(273.15 + w.Ts, 4)) * 4.9e-09 +
           std::exp(-w.kI * w.L) * w.SWC * w.ISW;
    melting = w.Ta > w.Tcrit;
  }
  if (melting)
    w.SM = w.NRC * w.SM + w.CC * w.Ta;
  else
    w.SM = 0;
  if (w.Snow * dt < w.SM) w.SM = w.Snow * dt;
  if (w.SM < 0) w.SM = 0;

  // Melt water into the soil; what finds no room runs off.
  const double meltInf = Infiltration(w, w.SM * dt);
  // Melt goes in before rain, and W is updated in between, so the rain finds only the room the
  // melt left. Of 20 mm melt with room for 12, W gains 12 and runoff 8.
  w.W = w.W + meltInf;
  w.cumRO = w.SM * dt + w.cumRO - meltInf;
  w.Snow = w.Snow - w.SM * dt;

  // Has to precede interception, which overwrites rain with what gets through.
  w.cumPpt = w.rain * dt + w.cumPpt;

  // Canopy interception.
  const double Icap = (WoodySurface(w) * w.NLsfc + w.L) * w.IntV;
  // The canopy holds up to Icap and the rest falls through. With a capacity of 2, a rain of 10
  // leaves 8 for the ground, and a rain of 1.5 leaves none.
  if (Icap < w.rain) {
    w.Intrcpt = Icap;
    w.rain = w.rain - Icap;
  } else {
    w.Intrcpt = w.rain;
    w.rain = 0;
  }
  w.cumint = w.Intrcpt * dt + w.cumint;
  // Intercepted water is counted as evaporated and never enters the soil. Transpiration reaches
  // the same total through its derivative.
  w.cumET = w.Intrcpt * dt + w.cumET;

  // Rain reaching the ground: into the soil when warm, onto the snow pack otherwise.
  if (w.Ta > w.Tcrit) {
    const double rainInf = Infiltration(w, w.rain * dt);
    w.W = w.W + rainInf;
    w.cumRO = w.rain * dt + w.cumRO - rainInf;
  } else {
    w.Snow = w.rain * dt + w.Snow;
  }
}

// --- Derivatives ----------------------------------------------------------------

void ComputeStateDerivatives(WorkingValues& w) {
  // Balances the pools from the fluxes computed earlier. A transfer between two pools shows up
  // with opposite signs, such as TIIC leaving DC and entering SC, so a new flux has to be added on
  // both sides to keep mass.
  StateDerivatives& d = w.dt;
  d.BC = w.NPP + w.UDOM - w.LitC - w.LCWC;
  d.BN = w.UNH4 + w.UNO3 + w.UDOM / w.qDOM + w.UNfix - w.LitN - w.LCWN;
  d.BP = w.UPO4 - w.LitP - w.LCWP;
  d.VC = w.dVC;
  d.VNH4 = w.dVNH4;
  d.VNO3 = w.dVNO3;
  d.VP = w.dVP;
  d.VI = w.dVI;
  d.VW = w.dVW;
  d.VDON = w.dVDON;
  d.VNfix = w.dVNfix;
  d.DC = w.LitC + w.LCWCa + w.UDOMm - w.Rm - w.PDOM - w.PDOMR - w.TIIC;
  d.DN = w.LitN + w.LCWNa + w.UNH4m + w.UNO3m + w.UDONm - w.RNm - w.PDON - w.PDONR - w.TIIN + w.NNSfix;
  d.DP = w.LitP + w.LCWPa + w.UPO4m - w.RPm - w.TIIP;
  d.WC = w.LCWC - w.LCWCa;
  d.WN = w.LCWN - w.LCWNa;
  d.WP = w.LCWP - w.LCWPa;
  d.SC = w.TIIC - w.MIIC;
  d.SN = w.TIIN - w.MIIN;
  d.SP = w.TIIP - w.MIIP;
  // Mineralised N from detritus and from the S pools arrives as NH4. Nitrification then moves it
  // on, leaving here and entering ENO3 with the same Nitr.
  d.ENH4 = w.INH4 - w.UNH4 - w.LNH4 - w.UNH4m + w.RNm - w.Nitr + w.MIIN;
  d.ENO3 = w.INO3 - w.UNO3 - w.LNO3 - w.UNO3m + w.Nitr;
  if (!First(w)) d.ENO3 = d.ENO3 - w.DNtr;
  d.EPO4 = w.PaW + w.PnoW + w.IPO4 - w.UPO4 - w.LPO4 - w.UPO4m + w.RPm - w.PO4P + w.MIIP;
  d.PA = w.IPa - w.PaW;
  d.Pno = w.PocclW + w.PO4P - w.PnoW - w.PnoS;
  d.Poccl = w.PnoS - w.PocclW;
  d.EDOM_ = w.IDOM - w.UDOM - w.LDOM + w.PDOM - w.UDOMm;
  d.EDOMR = w.IDOMR - w.LDOMR + w.PDOMR;
  // Only the continuous losses. Rain and melt are added to W directly in
  // DiscreteWaterAndDegreeDays, which is also why Snow, cumint, cumPpt and DDay have zero
  // derivatives.
  d.W = -w.UW - w.RO;
  d.Snow = 0;
  d.cumint = 0;
  // Running averages that close the gap to the current value at the rate tau. With tau 0.1 a gap
  // of 10 shrinks by 1 per day at first. The efforts respond to these averages, not to single
  // days.
  d.RA_C = (w.RC - w.RA_C) * w.tau;
  d.RA_N = (w.RNT - w.RA_N) * w.tau;
  // The source averages track requirements in the first revision and net yields in the second.
  // SplitNRequirement and RequirementRatioMean read them with that meaning.
  if (First(w)) {
    d.RA_NH4 = (w.RNH4 - w.RA_NH4) * w.tau;
    d.RA_NO3 = (w.RNO3 - w.RA_NO3) * w.tau;
    d.RA_DON = (w.RDON - w.RA_DON) * w.tau;
    d.RA_Nfix = (w.RNfix - w.RA_Nfix) * w.tau;
  } else {
    d.RA_NH4 = (w.yNH4 - w.RA_NH4) * w.tau;
    d.RA_NO3 = (w.yNO3 - w.RA_NO3) * w.tau;
    d.RA_DON = (w.yDON - w.RA_DON) * w.tau;
    d.RA_Nfix = (w.yNfix - w.RA_Nfix) * w.tau;
  }
  d.RA_P = (w.RP - w.RA_P) * w.tau;
  d.RA_W = (w.RW - w.RA_W) * w.tau;
  // CO2 and water get the tilted uptakes UCc and UCW, and light its own limit UCI, so the three
  // carbon efforts can be told apart although they serve one requirement.
  d.UA_C = (w.UCc - w.UA_C) * w.tau;
  d.UA_NH4 = (w.UNH4 - w.UA_NH4) * w.tau;
  d.UA_NO3 = (w.UNO3 - w.UA_NO3) * w.tau;
  d.UA_P = (w.UPO4 - w.UA_P) * w.tau;
  d.UA_I = (w.UCI - w.UA_I) * w.tau;
  d.UA_W = (w.UCW - w.UA_W) * w.tau;
  d.UA_DON = (w.UDON - w.UA_DON) * w.tau;
  d.UA_Nfix = (w.UNfix - w.UA_Nfix) * w.tau;
  d.cumGPP = w.UC;
  d.cumNPP = w.NPP;
  d.cumlitC = w.LitC + w.LCWC;
  // Carbon leaving the S pools enters no other pool and is counted as respired along with Rm.
  d.cumRm = w.Rm + w.MIIC;
  d.cumNup = w.UNH4 + w.UNO3 + w.UDOM / w.qDOM + w.UNfix;
  d.cumlitN = w.LitN + w.LCWN;
  d.cumNmin = -w.UNH4m - w.UNO3m - w.UDONm + w.RNm + w.PDON + w.PDONR + w.MIIN;
  d.cumPup = w.UPO4;
  d.cumlitP = w.LitP + w.LCWP;
  d.cumPmin = -w.UPO4m + w.RPm + w.MIIP;
  d.cumPpt = 0;
  d.cumET = w.UW;
  d.cumRO = w.RO;
  d.cum1 = 0;  // chosen by CP1 after the process write-back
  d.cum2 = 0;  // chosen by CP2 likewise
  d.cumLCWC = w.LCWC;
  d.cumNitr = w.Nitr;
  d.cumNfix = w.UNfix;
  d.DDay = 0;
  d.cumNSNfix = w.NNSfix;
  d.cumUDOMm = w.UDOMm;
  d.cumPDOM = w.PDOM;
  d.cumPDOMR = w.PDOMR;
  d.cumTIIC = w.TIIC;
  d.cumMIIC = w.MIIC;
  d.cumUNH4m = w.UNH4m;
  d.cumUNO3m = w.UNO3m;
  d.cumUPO4m = w.UPO4m;
  d.cumUNH4 = w.UNH4;
  d.cumUNO3 = w.UNO3;
  d.cumUDON = w.UDON;
  d.cumPO4P = w.PO4P;
  d.cumDNtr = w.DNtr;
  // First revision's N and P balance sums.
  d.cumNin = w.INH4 + w.INO3 + w.UNfix + w.NNSfix + w.IDOM / w.qDOM + w.IDOMR / w.qDOMR;
  d.cumNout = w.LNH4 + w.LNO3 + w.LDOM / w.qDOM + w.LDOMR / w.qDOMR;
  // Weathering counts as an input and sorption to Pno as a reduction of it, so this balance treats
  // the mineral P pools as lying outside the system.
  d.cumPin = w.IPO4 + w.PaW + w.PnoW - w.PO4P;
  d.cumPout = w.LPO4;
}

}  // namespace nuv::nuviv

#!/usr/bin/env python3
"""Writes the example parameter file and driver file of the NUVIV model
(second revision): a temperate deciduous forest on a well-drained mineral
soil at 45 degrees north, with ten years of daily weather and inputs.

    python3 make_example.py [years]

The weather is made by a small linear congruential generator with a fixed
seed, so the files come out the same on every machine. Values are written
with a point as decimal separator.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL_NAME = "NUVIV"
VERSION = "1.0.0"

# Initial state values (symbol, name, units, value). The cumulative sums
# start at 100: the year-end calibration reads yearly totals as (sum - 100),
# so with the shell's yearly reset they restart from 100 every year.
# Efforts (VC .. VNfix) sum to 1. Biomass N and P lie a little below the
# optimum tissue concentrations of the allometry (about 0.2 % N and 0.02 % P
# of dry weight), where the model's N-limited forest settles.
STATES = [
    ('BC', 'biomass C', 'g C m-2', 12000),
    ('BN', 'biomass N', 'g N m-2', 35),
    ('BP', 'biomass P', 'g P m-2', 4.2),
    ('VC', 'effort C', 'effort g-1 DW', 0.2),
    ('VNH4', 'effort NH4', 'effort g-1 DW', 0.12),
    ('VNO3', 'effort NO3', 'effort g-1 DW', 0.12),
    ('VP', 'effort PO4', 'effort g-1 DW', 0.1),
    ('VI', 'effort light', 'effort g-1 DW', 0.2),
    ('VW', 'effort H2O', 'effort g-1 DW', 0.15),
    ('VDON', 'effort DON', 'effort g-2 DW', 0.06),
    ('VNfix', 'effort Nfix', 'effort g-2 DW', 0.05),
    ('DC', 'soil organic C', 'gC m-2', 5000),
    ('DN', 'soil organic N', 'gC m-2', 200),
    ('DP', 'soil organic P', 'gC m-2', 25),
    ('WC', 'Woody debris C', 'gC m-2', 2000),
    ('WN', 'Woody debris N', 'gC m-2', 10),
    ('WP', 'Woody debris P', 'gC m-2', 1),
    ('SC', 'Phase II SOM C', 'gC m-2', 8000),
    ('SN', 'Phase II SOM N', 'gC m-2', 667),
    ('SP', 'Phase II SOM P', 'gC m-2', 80),
    ('ENH4', 'NH4', 'g N m-2', 0.5),
    ('ENO3', 'NO3', 'g N m-2', 0.3),
    ('EPO4', 'P PO4', 'g P m-2', 0.1),
    ('PA', 'P Prim min', 'g P m-2', 50),
    ('Pno', 'P non-Occluded', 'g P m-2', 100),
    ('Poccl', 'P Occluded', 'g P m-2', 100),
    ('EDOM', 'g labile DOM C', 'g C m-2', 20),
    ('EDOMR', 'g recalcitrant DOM C', 'g C m-2', 50),
    ('W', 'water', 'mm', 250),
    ('Snow', 'snow pack', 'mm H2O', 0),
    ('cumint', 'cum interception', 'mm', 100),
    ('RA_C', 'Ave requirement C', 'none', 3),
    ('RA_N', 'Ave requirement N', 'none', 0.02),
    ('RA_NH4', 'Ave yield NH4', 'none', 0.01),
    ('RA_NO3', 'Ave yield NO3', 'none', 0.01),
    ('RA_DON', 'Ave yield DON', 'none', 0.01),
    ('RA_Nfix', 'Ave yield Nfix', 'none', 0.01),
    ('RA_P', 'Ave requirement P', 'none', 0.002),
    ('RA_W', 'Ave requirement H2O', 'none', 3),
    ('UA_C', 'Ave Acquisition C', 'none', 3),
    ('UA_NH4', 'Ave Acquisition NH4', 'none', 0.005),
    ('UA_NO3', 'Ave Acquisition NO3', 'none', 0.005),
    ('UA_P', 'Ave Acquisition PO4', 'none', 0.002),
    ('UA_I', 'Ave Acquisition light', 'none', 3),
    ('UA_W', 'Ave Acquisition H2O', 'none', 3),
    ('UA_DON', 'Ave Acquisition DON', 'none', 0.005),
    ('UA_Nfix', 'Ave Acquisition Nfix', 'none', 0.005),
    ('cumGPP', 'cum GPP', 'gC m-2', 100.0),
    ('cumNPP', 'cum NPP', 'gC m-2', 100.0),
    ('cumlitC', 'cum litter C', 'gC m-2', 100.0),
    ('cumRm', 'cum microb resp', 'gC m-2', 100.0),
    ('cumNup', 'cum N uptake', 'gN m-2', 100.0),
    ('cumlitN', 'cum litter N', 'gN m-2', 100.0),
    ('cumNmin', 'cum net N min', 'gN m-2', 100.0),
    ('cumPup', 'cum P uptake', 'gP m-2', 100.0),
    ('cumlitP', 'cum litter P', 'gP m-2', 100.0),
    ('cumPmin', 'cum net P min', 'gP m-2', 100.0),
    ('cumPpt', 'cum precipitation', 'mm H2O', 100.0),
    ('cumET', 'cum ET', 'mm H2O', 100.0),
    ('cumRO', 'cum runoff', 'mm H2O', 100.0),
    ('cum1', 'cum 1', 'g N m-2', 0.0),
    ('cum2', 'cum 2', 'g N m-2', 0.0),
    ('cumLCWC', 'CUM LCWC', 'g m-2', 100.0),
    ('cumNitr', 'Cum nitrification', 'g m-2', 100.0),
    ('cumNfix', 'cum N fixation', 'g P m-2', 100.0),
    ('DDay', 'degree day', 'oC day', 0),
    ('cumNSNfix', 'Cum N_S Nfix', 'gN m-2', 100.0),
    ('cumUDOMm', 'Cum UDOMm', 'g N m-2', 100.0),
    ('cumPDOM', 'Cum PDOM', 'g N m-2', 100.0),
    ('cumPDOMR', 'Cum PDOMR', 'g N m-2', 100.0),
    ('cumTIIC', 'CUM TIIC', 'g m-2', 100.0),
    ('cumMIIC', 'CUM MIIC', 'g m-2', 100.0),
    ('cumUNH4m', 'CUM UNH4m', 'g m-2', 100.0),
    ('cumUNO3m', 'CUM UNO3m', 'g m-2', 100.0),
    ('cumUPO4m', 'CUM UPO4m', 'g m-2', 100.0),
    ('cumUNH4', 'CUM UNH4', 'g m-2', 100.0),
    ('cumUNO3', 'CUM UNO3', 'g m-2', 100.0),
    ('cumUDON', 'CUM UDON', 'g m-2', 100.0),
    ('cumPO4P', 'Cum PO4P', 'g m-2', 100.0),
    ('cumDNtr', 'Cum DNtr', 'g m-2', 100.0),
]

PARAMS = [
    # BA
    ('BAmax', 'Max BA', 'gDW m-2', 1000),
    ('gammaB', 'BA:BT at low BT', 'none', 0.5),
    ('a_sla', 'leaf area per DW', 'm2 g-1 DW', 0.012),
    ('qC', 'C:DW ratio', 'g C g-1 DW', 0.5),
    # AW
    ('theta_f', 'field capacity', 'fraction of soil vol', 0.3),
    ('theta_w', 'wilting point', 'fraction of soil vol', 0.12),
    ('psi_f', 'field potential', 'MPa', -0.033),
    ('psi_w', 'wilting potential', 'MPa', -1.5),
    ('z', 'soil depth', 'm', 1.0),
    ('pore', 'soil porosity', 'fraction', 0.45),
    ('rho_S', 'bulk density', 'Mg m-3', 1.3),
    ('drain', 'soil drain rate', 'day-1', 0.1),
    ('NLsfc', 'non-leaf sfc area', 'm2 m-2', 0.3),
    ('NLe', 'branch exponent', 'none', 0.2),
    ('MBW', 'Mid wood biomass', 'g DW m-2', 10000),
    ('IntV', 'intercept volume', 'mm m-2', 0.2),
    ('SNH4', 'NH4 sorption cap', 'g NH4-N Mg-1 dry soil', 5),
    ('etaNH4', 'NH4 affinity const', 'umol NH4 L-1', 100),
    ('SDOM', 'DOM sorption cap', 'g DOM-C Mg-1 dry soil', 50),
    ('etaDOM', 'DOM affinity const', 'umol DOM-C L-1', 500),
    ('SDOMR', 'DOMR sorption cap', 'g DOM-C Mg-1 dry soil', 100),
    ('etaDOMR', 'DOMR affinity const', 'umol DOM-C L-1', 1000),
    ('etaPO4', 'PO4 partition const', 'umol PO4 L-1', 10),
    ('ROfNH4', 'runoff frac NH4', 'none', 0.1),
    ('ROfNO3', 'runoff frac NO3', 'none', 1.0),
    ('ROfDOM', 'runoff frac DOM', 'none', 0.3),
    ('ROfDOMR', 'runoff frac DOMR', 'none', 0.3),
    ('ROfPO4', 'runoff frac PO4', 'none', 0.05),
    # PO4P
    ('rPaW', 'apatite weathering rate', 'day-1', 5e-07),
    ('Pnomax', 'Max non-occlud', 'g P Mg-1 dry soil', 100),
    ('rPO4P', 'PO4 precip rate', 'day-1', 0.003),
    ('rPnoW', 'non-occld sol rate', 'day-1', 1e-05),
    ('rPnoS', 'No-occld stab rate', 'day-1', 1e-05),
    ('rPocclW', 'occlud weathering rate', 'day-1', 1e-05),
    # UC
    ('gC', 'Ps CO2 rate constant', 'g C effort-1 day-1', 0.5),
    ('kC', '1/2 sat CA', 'ppm', 300),
    ('TxC', 'Tmax Ps CA', 'oC', 45),
    ('ToC', 'Topt Ps CA', 'oC', 25),
    ('aC', 'T exp Ps CA', 'oC-1', 0.05),
    ('gI', 'Ps light constant', 'g C effort-1 day-1', 0.3),
    ('E0', 'quantum yeild', 'gC MJ-1', 2),
    ('kI', 'light extinct', 'none', 0.5),
    ('TxL', 'Tmax Ps light', 'oC', 45),
    ('ToL', 'Topt Ps light', 'oC', 25),
    ('aL', 'T exp Ps light', 'oC-1', 0.05),
    # UW
    ('gW', 'H2O uptake constant', 'mm/MPa/m/day', 1),
    ('kE', 'PET 1/2 sat par', 'mm day', 0.0005),
    ('c_smax', 'max leaf cond', 'm hr-1', 5),
    ('beta', 'Ca H2O weighting', 'none', 0.01),
    # UNtot
    ('gNH4', 'NH4 uptake const', 'gN effort-1 day-1', 7e-05),
    ('kNH4', 'NH4 1/2 sat const', 'umol L-1', 50),
    ('Q10NH4', 'Q10 NH4 uptake', 'none', 2),
    ('gNO3', 'NO3 uptake const', 'gN effort-1 day-1', 1e-05),
    ('kNO3', 'NO31/2 sat const', 'umol L-1', 50),
    ('Q10NO3', 'Q10 NO3 uptake', 'none', 2),
    ('gDOM', 'DOM uptake const', 'gC effort-1 day-1', 5e-05),
    ('kDOM', 'DOM 1/2 sat const', 'umol L-1', 500),
    ('Q10DOM', 'Q10 DOM uptake', 'none', 2),
    ('gNfix', 'N fix rate const', 'gN effort-1 day-1', 1e-06),
    ('Q10Nfix', 'Q10 N fix', 'none', 2),
    ('NH4Ccost', 'NH4 C cost', 'gC g-1 N', 6),
    ('NO3Ccost', 'NO3 C cost', 'gC g-1 N', 8),
    ('DONCcost', 'DON C cost', 'gC g-1 N', 4),
    ('NfixCcost', 'N fix C cost', 'gC g-1 N', 12),
    # UPO4
    ('gPO4', 'PO4 uptake const', 'gP effort-1 day-1', 5e-06),
    ('kPO4', 'PO4 1/2 sat const', 'umol L-1', 5),
    ('Q10PO4', 'Q10 PO4 uptake', 'none', 2),
    # qN
    ('qLN', 'leaf N:DW', 'g N g-1 DW', 0.022),
    ('qWN', 'Wood N:DW', 'g N g-1 DW', 0.0015),
    ('qRN', 'root N:DW', 'g N g-1 DW', 0.012),
    ('qLNl', 'leaf litter N:DW', 'g N g-1 DW', 0.012),
    ('qWNl', 'wood litter N:DW', 'g N g-1 DW', 0.0015),
    ('qRNl', 'root litter N:DW', 'g N g-1 DW', 0.01),
    ('kq', 'stoichio feedback', 'none', 1),
    # qP
    ('qLP', 'leaf P:DW', 'g P g-1 DW', 0.0018),
    ('qWP', 'Wood P:DW', 'g P g-1 DW', 0.00015),
    ('qRP', 'root P:DW', 'g P g-1 DW', 0.001),
    ('qLPl', 'leaf litter P:DW', 'g P g-1 DW', 0.0008),
    ('qWPl', 'wood litter P:DW', 'g P g-1 DW', 0.00015),
    ('qRPl', 'root litter P:DW', 'g P g-1 DW', 0.0008),
    # LitC
    ('mAL', 'leaf turnover evergreen', 'day-1', 0.003),
    ('mW', 'BW turnover', 'day-1', 4e-05),
    ('mAR', 'root turnover', 'day-1', 0.0027),
    ('fracmin', 'min canopy fraction', 'none', 0.05),
    # LCWC
    ('mCW', 'coarse woody turnover', 'day-1', 2.7e-05),
    ('mCWex', 'wood litter exp', 'none', 5e-06),
    ('qWNwl', 'coarse litter N:DW', 'gN g-1 DW', 0.0015),
    ('qWPwl', 'coarse litter P:DW', 'gP g-1 DW', 0.00015),
    # LCWCa
    ('omega', 'CWD turnover', 'day-1', 0.00015),
    # RCPt
    ('rmA', 'active resp', 'gC g-1 N day-1', 0.05),
    ('rmW', 'woody resp', 'gC g-1 N day-1', 0.01),
    ('krmW', 'sapwd:heartwd parti exp', 'm2 g-1 DW', 5e-05),
    ('Q10R', 'Q10 respiration', 'none', 2),
    ('rgrow', 'growth resp', 'fraction', 0.25),
    # Vstar
    ('a', 'acclim rate', 'day-1', 0.005),
    ('tau', 'requirement turnover', 'day-1', 0.05),
    ('Vsc', 'effort surcharge', 'effort', 0.01),
    ('epsilon', 'N-yield variance', 'none', 0.1),
    ('lambda', 'max req to up index', 'none', 10),
    # UNmtot
    ('phiN', 'microb return C:N', 'g C/g N', 10),
    ('phiNII', 'Phase II OM C:N', 'g C/g N', 12),
    ('alphaNH4', 'NH4 up par m', 'g N m-2 day-1', 3e-06),
    ('kNH4m', 'NH4 1/2sat m', 'umol N L-1', 10),
    ('alphaNO3', 'NO3 up par m', 'g N m-2 day-1', 1e-06),
    ('kNO3m', 'NO3 1/2sat m', 'umol N L-1', 20),
    ('alphaDOM', 'DOM up par m', 'day-1', 6e-05),
    ('kDOMm', 'DOM 1/2sat m', 'umol N L-1', 500),
    ('rrDOM', 'DOM prod rate', 'm2 g-1 N', 2.4e-07),
    ('rrDOMR', 'DOMR prod rate', 'm2 g-1 N', 1e-07),
    ('qDOM', 'C:N DOM', 'gC g-1 N', 20),
    ('qDOMR', 'C:N DOMR', 'gC g-1 N', 30),
    ('rrNitr', 'Nitrifica rate', 'g N m-2', 0.03),
    ('kNH4Nitr', 'Nitrifica 1/2sat const', 'umol N L-1', 20),
    # UPO4m
    ('phiP', 'microb return C:P', 'g C/g N', 80),
    ('phiPII', 'Phase II OM C:P', 'g C/g N', 100),
    ('alphaPO4', 'PO4 up par m', 'g P m-2 day-1', 1.6e-05),
    ('kPO4m', 'PO4 1/2sat m', 'umol P L-1', 1),
    # Rm
    ('epsilonC', 'max C eff', 'none', 0.4),
    ('nuN', 'N pref coef', 'none', 8e-05),
    ('nuP', 'P pref coef', 'none', 0.00015),
    ('psi', 'metabolic const', 'day-1', 0.00025),
    ('Q10', 'Q10 microb resp', 'none', 2),
    ('H2Oopt', 'opt moisture', 'pore fraction', 0.6),
    ('Jmoist', 'J paramter', 'none', 1),
    ('H2Omin', 'minimum moist', 'pore fraction', 0.1),
    # TIIC
    ('xiII', 'transition rate modifier', 'none', 2.7e-05),
    # MIIC
    ('rhoII', 'mineralize rate modifier', 'none', 1.7e-05),
    # NNSfix
    ('betaNfix', 'lichen rate const', 'g N m-2 day-1', 5e-05),
    ('gammaNfix', 'soil Nfix rate const', 'g2 N g-2 C day-1', 1e-08),
    ('qSfix', 'Nfic crit C:N', 'g C g-1 N', 25),
    # SM
    ('SWC', 'short wave coef', 'none', 0.2),
    ('SB', 'longwave coef', 'none', -7),
    ('NRC', 'latent heat of fusion H2O', 'mm m2 MJ-1', 3),
    ('CC', 'convective coef', 'mm oC-1 day-1', 1),
    ('Tcrit', 'snow cirt temp', 'oC', 0),
    # Jday
    ('Tly', 'time offset', 'days', 0),
    ('JDstart', 'start Deg day sum', 'Julian Day', 60),
    ('Ddbud', 'Deg day bud open', 'Deg day', 150),
    ('Ddfull', 'Deg day full canopy', 'Deg day', 450),
    ('JDfallstart', 'day fall starts', 'Julian day', 270),
    ('JDfallend', 'day fall ends', 'Julian day', 310),
    ('lat', 'latitude', 'degrees', 45),
    # LAMBDA_W
    ('Cgain', 'gain C', 'none', 1),
    ('Ngain', 'gain N', 'none', 1),
    ('Pgain', 'gain P', 'none', 1),
    ('VPcrit', 'Crit P effort', 'effort g-1 DW', 0.2),
    ('gammaP', 'Weathering gain', 'g DW effort-1 day-1', 0.0001),
    ('gammaPC', 'C cost of P weathering', 'g C m-2', 1),
    ('gammaPN', 'N cost of P weathering', 'g N m-2', 0.01),
    # RL
    ('a_srl', 'specific root length', 'm g-1 DW', 30),
    ('rr', 'root radius', 'm', 0.0002),
    ('DNH4', 'diffusion NH4', 'm2 d-1', 1e-05),
    ('DNO3', 'diffusion NO3', 'm2 d-1', 2e-05),
    ('DDOM', 'diffusion DON', 'm2 d-1', 5e-06),
    ('DPO4', 'diffusion PO4', 'm2 d-1', 1e-05),
    ('NfixI', 'Nfix inhibition', 'none', 0.05),
    ('sUCI', 'scaler UCI', 'none', 1),
    ('sUCc', 'scaler UCc', 'none', 1),
    ('scET', 'scaler ET', 'none', 1),
    ('CP1', 'cum proc 1', 'none', 25),
    ('CP2', 'cum proc 2', 'none', 172),
    ('SPO4', 'PO4 sorp cap', 'g PO4-P Mg-1 dry soil', 20),
    ('CP4', 'cum proc 4', 'none', 0),
    # DNtr
    ('aDNtr', 'rate constant', 'g N m-2 day-1', 0.02),
    ('theta0', 'minimum moisture', 'fraction soil volume', 0.25),
    ('kDNtr', 'half sat DNtr', 'umol L-1', 50),
    ('JdayD', 'Jday divisor', 'days', 365),
    # calib
    ('calibrate', 'calibrate', 'none', -100),
    ('VLtar', 'canopy effort', 'none', 0.4),
    ('GPPtar', 'GPP target', 'g C/m2/yr', 1300),
    ('UPtar', 'P up target', 'g P/m2/yr', 0.6),
    ('UNH4tar', 'NH4 up target', 'gN/m2/yr', 3),
    ('UNO3tar', 'NO3 up target', 'gN/m2/yr', 3),
    ('UDONtar', 'DON up target', 'gN/m2/yr', 0.5),
    ('UNfixtar', 'Nfix target', 'gN/m2/yr', 0.5),
    ('UPO4mtar', 'microbe P up target', 'g P/m2/yr', 1),
    ('UNH4mtar', 'microbe NH4 up target', 'gN/m2/yr', 10),
    ('UNO3mtar', 'microbe NO3 up target', 'gN/m2/yr', 3),
    ('UDOMmtar', 'microbe DOM up target', 'gC/m2/yr', 60),
    ('PDOMtar', 'DOM prod target', 'gC/m2/yr', 100),
    ('PDOMRtar', 'DOMR prod target', 'gC/m2/yr', 40),
    ('TIICtar', 'TIIC/MIIC target', 'gC/m2/yr', 50),
    ('ETtar', 'ET target', 'mm/yr', 400),
    ('DNtrTar', 'Denitr target', 'gN/m2/yr', 0.3),
    ('Winf', 'WD lit infection', 'g DW/m2', 30000),
    ('Wslope', 'WD Lit slope', 'none', 1e-09),
    ('LitCtar', 'LitC target', 'gC/m2/yr', 500),
    ('LitNtar', 'LitN target', 'gN/m2/yr', 6),
    ('LitPtar', 'LitP target', 'gP/m2/yr', 0.5),
    ('DCtar', 'Phase I C target', 'gC/m2', 5000),
    ('DNtar', 'Phase I N target', 'gN/m2', 250),
    ('DPtar', 'Phase I P target', 'gP/m2', 25),
    ('fracVN', 'VN fraction', 'none', 0.7),
    ('VWtar', 'VW target', 'none', 0.15),
    ('NPPtar', 'NPP target', 'gC/m2/yr', 600),
    ('alloT', 'allom par', 'none', 0),
    ('lastVC', 'last VC', 'none', 0.2),
    ('lastVI', 'last VI', 'none', 0.2),
    ('lastVW', 'last VW', 'none', 0.15),
    ('LCWCtar', 'LCWC target', 'gC m-2 yr-1', 115),
    ('Nitrtar', 'Nitrification target', 'gN m-2 yr-1', 4),
    ('WCtar', 'WC target', 'gC m-2', 2000),
    ('DOMtar', 'DOM target', 'gC m-2', 20),
    ('DOMRtar', 'DOMR target', 'gC m-2', 50),
    ('NH4tar', 'NH4 target', 'gN m-2', 0.5),
    ('NO3tar', 'NO3 target', 'gN m-2', 0.3),
    ('PO4tar', 'PO4 target', 'gP m-2', 0.1),
    ('PAtar', 'PA target', 'gP m-2', 50),
    ('Pnotar', 'Pno target', 'gP m-2', 100),
    ('Poccltar', 'Poccl target', 'gP m-2', 100),
    ('deltaPA', 'PA loss rate', 'gP m-2 yr-1', 0),
    ('deltaPno', 'Pno gain rate', 'gP m-2 yr-1', 0),
    ('deltaPoccl', 'Poccl gain rate', 'gP m-2 yr-1', 0),
    ('PO4Ptar', 'PO4P target', 'g P m-2 yr-1', 0.4),
    ('BCtar', 'Biomass C target', 'g C m-2', 12000),
]

DRIVERS = [
("ISW", "total short wave", "MJ m-2 day-1"),
    ("Tmin", "Temperature min", "oC"),
    ("Tmax", "Temperature max", "oC"),
    ("CA", "carbon dioxide", "ppm"),
    ("INH4", "NH4 input", "g N m-2"),
    ("INO3", "NO3 input", "g N m-2"),
    ("IPO4", "PO4 input", "g P m-2"),
    ("rain", "ppt", "mm"),
    ("IDOM", "DOM input", "g N m-2"),
    ("IDOMR", "DOMR input", "g N m-2"),
    ("IPa", "apatite input", "g N m-2"),
    ("DOT", "Dept of thaw", "m"),
    ("OTS1", "Observed TS1", "various"),
    ("OTS2", "Observed TS2", "various"),
]


def delphi_e(v):
    """15 significant digits, upper-case E, signed three-digit exponent."""
    m, e = ("%.14E" % v).split("E")
    return "%sE%s%03d" % (m, "-" if int(e) < 0 else "+", abs(int(e)))


def delphi_g(v):
    if v == int(v) and abs(v) < 1e15:
        return str(int(v))
    return ("%.15g" % v)


def write_par(path, states=STATES, params=PARAMS):
    with open(path, "w") as f:
        f.write("%-25.25s %-25.25s %-77s\n" % (MODEL_NAME, VERSION,
                "Units                     Holdconstant              Reset"))
        for sym, name, units, value in states:
            reset = "True" if sym.startswith("cum") else "False"
            f.write("%-25.25s %-25.25s %-25.25s %-25.25s %-25.25s\n" %
                    (name, delphi_e(value), units, "False", reset))
        for sym, name, units, value in params:
            f.write("%-25.25s %-25s %-25.25s\n" % (name, delphi_e(value), units))
        f.write("%-25.25s %-25s\n" % ("Total Residual ", delphi_g(999)))


class Lcg:
    """Park-Miller minimal standard generator: deterministic everywhere."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state * 48271) % 2147483647
        return self.state / 2147483647.0

    def normal(self):
        u1 = max(self.uniform(), 1e-12)
        u2 = self.uniform()
        return math.sqrt(-2 * math.log(u1)) * math.cos(2 * math.pi * u2)


def number(v, decimals):
    text = "%.*f" % (decimals, v)
    text = text.rstrip("0").rstrip(".") if "." in text else text
    return "0" if text in ("-0", "") else text


def write_drr(path, years, drivers=DRIVERS):
    """Daily weather and inputs for `years` years. With a shorter driver list
    (the first revision's) the trailing columns are left out; the weather
    itself stays the same."""
    rng = Lcg(20261215)
    wet = False
    anomaly = 0.0
    with open(path, "w") as f:
        f.write("Time, " + "".join(name + ", " for _, name, _ in drivers) + "\n")
        f.write("day, " + "".join(units + ", " for _, _, units in drivers) + "\n")
        for t in range(1, 365 * years + 1):
            doy = (t - 1) % 365 + 1
            year = (t - 1) // 365
            season = math.cos(2 * math.pi * (doy - 200) / 365)  # 1 in mid-July
            # Rain: wet days follow wet days more often (Markov chain);
            # amounts are exponential with a mean of 8 mm, 1100 to 1600 mm a year.
            wet = rng.uniform() < (0.55 if wet else 0.30)
            rain = -8.0 * math.log(max(rng.uniform(), 1e-12)) if wet else 0.0
            # Temperature: mean 8 C, from -4 C in January to 20 C in July, with
            # persistent day-to-day anomalies; cloudy wet days are cooler by day.
            anomaly = 0.7 * anomaly + 1.5 * rng.normal()
            tmean = 8 + 12 * math.cos(2 * math.pi * (doy - 200) / 365) + anomaly
            rangeT = (7 + 3 * season) * (0.6 if wet else 1.0)
            tmax = tmean + rangeT / 2
            tmin = tmean - rangeT / 2
            # Short-wave radiation (MJ m-2 day-1): clear-sky seasonal curve at
            # 45 N, halved on wet days.
            clear = 16 + 12 * season
            isw = clear * (0.5 if wet else 0.9 + 0.1 * rng.uniform())
            ca = 400 + 2.2 * (year + doy / 365)  # ppm, rising by 2.2 ppm a year
            # Deposition: 0.7 g N of NH4 and of NO3 and 0.01 g P a year, mostly
            # with rain; dissolved organic C in throughfall 15 g C a year.
            wetfrac = rain / 8.0 if wet else 0.0
            inh4 = 0.7 / 365 * (0.3 + 0.7 * wetfrac / 0.42)
            ino3 = inh4
            ipo4 = 0.01 / 365
            idom = 12.0 / 365 * (0.3 + 0.7 * wetfrac / 0.42)
            idomr = 3.0 / 365 * (0.3 + 0.7 * wetfrac / 0.42)
            ipa = 0.0
            dot = 1.0  # the soil (1 m) does not freeze deeply
            row = [t, number(isw, 3), number(tmin, 2), number(tmax, 2), number(ca, 2),
                   number(inh4, 6), number(ino3, 6), number(ipo4, 7), number(rain, 2),
                   number(idom, 5), number(idomr, 5), number(ipa, 1), number(dot, 2), 0, 0]
            f.write(", ".join(str(v) for v in row[:1 + len(drivers)]) + "\n")


if __name__ == "__main__":
    years = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    write_par(os.path.join(HERE, "temperate_forest.par"))
    write_drr(os.path.join(HERE, "temperate_forest.drr"), years)

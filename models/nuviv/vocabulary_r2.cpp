/*
 * Enters the second NUVIV revision into a ModelData: the identity text, then the labels, units and
 * symbols of its states, model processes, parameters and drivers. DefineModel is the entry point;
 * it runs the three local routines and then BuildDerivedProcesses, all of them working on the same
 * ModelData. States, processes and drivers are passed with a named table index. Parameters have
 * none and travel inside the call of their owning process, so their position is their rank across
 * the whole run of process calls. The derivative of state k is process k, which is why the model
 * processes are numbered after the last state. No state, driver or parameter value is given here,
 * only descriptions.
 */
#include "vocabulary_r2.h"

namespace nuv::nuviv::r2 {

namespace {

// Each call ties one st constant to a label, a unit text and the symbol. The 80 calls stand in
// table order, BC at 1 to cumDNtr at 80, so a row's place can be read off by counting. Inserting a
// state in the middle renumbers the later states, and since process k is the derivative of state
// k, it also moves every model process up by one. Code that stored plain numbers instead of the
// constants would then point at the wrong rows.
void DefineStates(ModelData& md) {
  // The count comes from the vocabulary constant, not from counting the calls below. Adding or
  // dropping a SetState line therefore leaves it unchanged, and the list behind the constant has
  // to change together with the calls.
  md.ModelDef.numstates = kNumStates;
  SetState(md, st::BC, "biomass C", "g C m-2", "BC");
  SetState(md, st::BN, "biomass N", "g N m-2", "BN");
  SetState(md, st::BP, "biomass P", "g P m-2", "BP");
  // Eight effort states start here in the order C, NH4, NO3, PO4, light, H2O, DON, Nfix. The
  // matching dV processes further down put DON and Nfix before PO4, so no fixed offset links the
  // two groups. VC is state 4 and dVC process 198, a distance of 194, but VP at 7 plus 194 gives
  // 201, which is dVDON and not dVP. Pair them by constant, never by arithmetic.
  SetState(md, st::VC, "effort C", "effort g-1 DW", "VC");
  SetState(md, st::VNH4, "effort NH4", "effort g-1 DW", "VNH4");
  SetState(md, st::VNO3, "effort NO3", "effort g-1 DW", "VNO3");
  SetState(md, st::VP, "effort PO4", "effort g-1 DW", "VP");
  SetState(md, st::VI, "effort light", "effort g-1 DW", "VI");
  SetState(md, st::VW, "effort H2O", "effort g-1 DW", "VW");
  SetState(md, st::VDON, "effort DON", "effort g-2 DW", "VDON");
  SetState(md, st::VNfix, "effort Nfix", "effort g-2 DW", "VNfix");
  SetState(md, st::DC, "soil organic C", "gC m-2", "DC");
  SetState(md, st::DN, "soil organic N", "gC m-2", "DN");
  SetState(md, st::DP, "soil organic P", "gC m-2", "DP");
  SetState(md, st::WC, "Woody debris C", "gC m-2", "WC");
  SetState(md, st::WN, "Woody debris N", "gC m-2", "WN");
  SetState(md, st::WP, "Woody debris P", "gC m-2", "WP");
  SetState(md, st::SC, "Phase II SOM C", "gC m-2", "SC");
  SetState(md, st::SN, "Phase II SOM N", "gC m-2", "SN");
  SetState(md, st::SP, "Phase II SOM P", "gC m-2", "SP");
  SetState(md, st::ENH4, "NH4", "g N m-2", "ENH4");
  SetState(md, st::ENO3, "NO3", "g N m-2", "ENO3");
  SetState(md, st::EPO4, "P PO4", "g P m-2", "EPO4");
  SetState(md, st::PA, "P Prim min", "g P m-2", "PA");
  SetState(md, st::Pno, "P non-Occluded", "g P m-2", "Pno");
  SetState(md, st::Poccl, "P Occluded", "g P m-2", "Poccl");
  // The constant carries a trailing underscore because EDOM is an errno macro of the standard
  // headers, and the preprocessor would replace the bare name before the compiler saw it. Macros
  // are not expanded inside string literals, so the symbol in the table can stay EDOM. It is the
  // one state whose constant and symbol differ; a lookup by text must use the form without the
  // underscore.
  SetState(md, st::EDOM_, "g labile DOM C", "g C m-2", "EDOM");
  SetState(md, st::EDOMR, "g recalcitrant DOM C", "g C m-2", "EDOMR");
  SetState(md, st::W, "water", "mm", "W");
  SetState(md, st::Snow, "snow pack", "mm H2O", "Snow");
  SetState(md, st::cumint, "cum interception", "mm", "cumint");
  // The RA_ block fills states 32 to 39 and the UA_ block 40 to 47. Both have eight rows but not
  // the same members: RA_ has a row for total N and none for light, UA_ has light and no total N,
  // and the shared ones are ordered differently. A shift of 8 takes RA_C to UA_C, yet it takes
  // RA_N at 33 to UA_NH4 at 41, so a loop over both blocks needs an explicit pairing.
  SetState(md, st::RA_C, "Ave requirement C", "none", "RA_C");
  SetState(md, st::RA_N, "Ave requirement N", "none", "RA_N");
  SetState(md, st::RA_NH4, "Ave yield NH4", "none", "RA_NH4");
  SetState(md, st::RA_NO3, "Ave yield NO3", "none", "RA_NO3");
  SetState(md, st::RA_DON, "Ave yield DON", "none", "RA_DON");
  SetState(md, st::RA_Nfix, "Ave yield Nfix", "none", "RA_Nfix");
  SetState(md, st::RA_P, "Ave requirement P", "none", "RA_P");
  SetState(md, st::RA_W, "Ave requirement H2O", "none", "RA_W");
  SetState(md, st::UA_C, "Ave Acquisition C", "none", "UA_C");
  SetState(md, st::UA_NH4, "Ave Acquisition NH4", "none", "UA_NH4");
  SetState(md, st::UA_NO3, "Ave Acquisition NO3", "none", "UA_NO3");
  SetState(md, st::UA_P, "Ave Acquisition PO4", "none", "UA_P");
  SetState(md, st::UA_I, "Ave Acquisition light", "none", "UA_I");
  SetState(md, st::UA_W, "Ave Acquisition H2O", "none", "UA_W");
  SetState(md, st::UA_DON, "Ave Acquisition DON", "none", "UA_DON");
  SetState(md, st::UA_Nfix, "Ave Acquisition Nfix", "none", "UA_Nfix");
  // The running totals are ordinary states, so each one also owns a derivative slot in the process
  // table. cumGPP, for instance, is state 48, and its rate of change is process 48. A new total
  // thus costs one row in the state table and one in the process table.
  SetState(md, st::cumGPP, "cum GPP", "gC m-2", "cumGPP");
  SetState(md, st::cumNPP, "cum NPP", "gC m-2", "cumNPP");
  SetState(md, st::cumlitC, "cum litter C", "gC m-2", "cumlitC");
  SetState(md, st::cumRm, "cum microb resp", "gC m-2", "cumRm");
  SetState(md, st::cumNup, "cum N uptake", "gN m-2", "cumNup");
  SetState(md, st::cumlitN, "cum litter N", "gN m-2", "cumlitN");
  SetState(md, st::cumNmin, "cum net N min", "gN m-2", "cumNmin");
  SetState(md, st::cumPup, "cum P uptake", "gP m-2", "cumPup");
  SetState(md, st::cumlitP, "cum litter P", "gP m-2", "cumlitP");
  SetState(md, st::cumPmin, "cum net P min", "gP m-2", "cumPmin");
  SetState(md, st::cumPpt, "cum precipitation", "mm H2O", "cumPpt");
  SetState(md, st::cumET, "cum ET", "mm H2O", "cumET");
  SetState(md, st::cumRO, "cum runoff", "mm H2O", "cumRO");
  // Positions 61 to 64 hold cum1, cum2, cumLCWC and cumNitr here, while the r1 table has cumNin,
  // cumNout, cumPin and cumPout at the same numbers. An index taken from one revision is still in
  // range for the other but names another quantity, so the st constants must come from the
  // namespace of the revision in use.
  SetState(md, st::cum1, "cum 1", "g N m-2", "cum1");
  SetState(md, st::cum2, "cum 2", "g N m-2", "cum2");
  SetState(md, st::cumLCWC, "CUM LCWC", "g m-2", "cumLCWC");
  SetState(md, st::cumNitr, "Cum nitrification", "g m-2", "cumNitr");
  SetState(md, st::cumNfix, "cum N fixation", "g P m-2", "cumNfix");
  SetState(md, st::DDay, "degree day", "oC day", "DDay");
  SetState(md, st::cumNSNfix, "Cum N_S Nfix", "gN m-2", "cumNSNfix");
  // From here to cumDNtr the rows go beyond the 67 states of r1, at positions 68 to 80. In r1 the
  // number 68 already belongs to the first model process, Ta. These 13 extra states are the whole
  // reason why the process numbers of the two revisions differ.
  SetState(md, st::cumUDOMm, "Cum UDOMm", "g N m-2", "cumUDOMm");
  SetState(md, st::cumPDOM, "Cum PDOM", "g N m-2", "cumPDOM");
  SetState(md, st::cumPDOMR, "Cum PDOMR", "g N m-2", "cumPDOMR");
  SetState(md, st::cumTIIC, "CUM TIIC", "g m-2", "cumTIIC");
  SetState(md, st::cumMIIC, "CUM MIIC", "g m-2", "cumMIIC");
  SetState(md, st::cumUNH4m, "CUM UNH4m", "g m-2", "cumUNH4m");
  SetState(md, st::cumUNO3m, "CUM UNO3m", "g m-2", "cumUNO3m");
  SetState(md, st::cumUPO4m, "CUM UPO4m", "g m-2", "cumUPO4m");
  SetState(md, st::cumUNH4, "CUM UNH4", "g m-2", "cumUNH4");
  SetState(md, st::cumUNO3, "CUM UNO3", "g m-2", "cumUNO3");
  SetState(md, st::cumUDON, "CUM UDON", "g m-2", "cumUDON");
  SetState(md, st::cumPO4P, "Cum PO4P", "g m-2", "cumPO4P");
  SetState(md, st::cumDNtr, "Cum DNtr", "g m-2", "cumDNtr");
}

// Each process is followed at once by its parameters (name, units, symbol).
void DefineProcesses(ModelData& md) {
  // The table has one derivative slot for each state ahead of the model processes, so the total is
  // the sum of both counts and not just the number of calls below. With the 80 states above and
  // the 165 model processes entered here it comes to 245. Setting it to the model processes alone
  // would leave the last 80 rows outside the count.
  md.ModelDef.numprocesses = kNumStates + kNumModelProcesses;
  // Ta is the first row after the derivative slots, process 81 for 80 states. The number that ends
  // this call, from 0 to 4 throughout the function, is stored information about the process and
  // not its position: it repeats and does not rise along the table. Keep it with its process when
  // a row is moved.
  SetProcess(md, pr::Ta, "Temperature ave", "oC", "Ta", 4);
  SetProcess(md, pr::BT, "Biomass", "g DW m-2", "BT", 1);
  // This is the first process with a braced list, so its entries take parameter positions 1 to 4,
  // BAmax to qC. A process called without a list adds no parameters and leaves the running
  // position where it was. Swapping two entries, or moving a whole call past another one that has
  // a list, renumbers parameters even though the process constants stay the same.
  SetProcess(md, pr::BA, "Biomass Active", "g DW m-2", "BA", 0,
             {
                 {"Max BA", "gDW m-2", "BAmax"},
                 {"BA:BT at low BT", "none", "gammaB"},
                 {"leaf area per DW", "m2 g-1 DW", "a_sla"},
                 {"C:DW ratio", "g C g-1 DW", "qC"},
             });
  SetProcess(md, pr::BL, "Biomass leaf", "g DW m-2", "BL", 0);
  SetProcess(md, pr::BR, "Biomass root", "g DW m-2", "BR", 0);
  SetProcess(md, pr::BW, "Biomass woody", "g DW m-2", "BW", 0);
  SetProcess(md, pr::L, "leaf area", "m2 m-2", "L", 0);
  SetProcess(md, pr::L_max, "Leaf area max", "m2 m-2", "L_max", 0);
  SetProcess(md, pr::fc, "canopy fraction", "m2 m-2", "fc", 0);
  SetProcess(md, pr::DELTA_E, "VPD", "MPa", "DELTA_E", 4);
  // The list is much wider than the process it hangs on. Besides the soil water limits, it holds
  // canopy interception, the sorption constants and the runoff fractions of the nutrients, at
  // positions 5 to 28. NH4aq, LNH4 and the other aqueous and leaching rows below have no list of
  // their own, so their likely settings have to be looked up here. Owning a parameter is a matter
  // of grouping and does not show which equations read it.
  SetProcess(md, pr::AW, "Avail. water", "none", "AW", 4,
             {
                 {"field capacity", "fraction of soil vol", "theta_f"},
                 {"wilting point", "fraction of soil vol", "theta_w"},
                 {"field potential", "MPa", "psi_f"},
                 {"wilting potential", "MPa", "psi_w"},
                 {"soil depth", "m", "z"},
                 {"soil porosity", "fraction", "pore"},
                 {"bulk density", "Mg m-3", "rho_S"},
                 {"soil drain rate", "day-1", "drain"},
                 {"non-leaf sfc area", "m2 m-2", "NLsfc"},
                 {"branch exponent", "none", "NLe"},
                 {"Mid wood biomass", "g DW m-2", "MBW"},
                 {"intercept volume", "mm m-2", "IntV"},
                 {"NH4 sorption cap", "g NH4-N Mg-1 dry soil", "SNH4"},
                 {"NH4 affinity const", "umol NH4 L-1", "etaNH4"},
                 {"DOM sorption cap", "g DOM-C Mg-1 dry soil", "SDOM"},
                 {"DOM affinity const", "umol DOM-C L-1", "etaDOM"},
                 {"DOMR sorption cap", "g DOM-C Mg-1 dry soil", "SDOMR"},
                 {"DOMR affinity const", "umol DOM-C L-1", "etaDOMR"},
                 {"PO4 partition const", "umol PO4 L-1", "etaPO4"},
                 {"runoff frac NH4", "none", "ROfNH4"},
                 {"runoff frac NO3", "none", "ROfNO3"},
                 {"runoff frac DOM", "none", "ROfDOM"},
                 {"runoff frac DOMR", "none", "ROfDOMR"},
                 {"runoff frac PO4", "none", "ROfPO4"},
             });
  SetProcess(md, pr::PaW, "P bal Apatite weatherin", "g P m-2 day-1", "PaW", 0);
  // The five P weathering and stabilization rates and the cap on non-occluded P are gathered under
  // this one process, at positions 29 to 34. PaW, PnoW, PocclW and PnoS are entered without a
  // list, although the labels of rPaW, rPnoW, rPocclW and rPnoS refer to them. Giving one of those
  // rows its own list would change the parameter order from this point on.
  SetProcess(md, pr::PO4P, "P bal PO4 precipitation", "g P m-2 day-1", "PO4P", 0,
             {
                 {"apatite weathering rate", "day-1", "rPaW"},
                 {"Max non-occlud", "g P Mg-1 dry soil", "Pnomax"},
                 {"PO4 precip rate", "day-1", "rPO4P"},
                 {"non-occld sol rate", "day-1", "rPnoW"},
                 {"No-occld stab rate", "day-1", "rPnoS"},
                 {"occlud weathering rate", "day-1", "rPocclW"},
             });
  SetProcess(md, pr::PnoW, "P bal Non-occl weathrng", "g P m-2 day-1", "PnoW", 0);
  SetProcess(md, pr::PocclW, "P bal occld weathering", "g P m-2 day-1", "PocclW", 0);
  SetProcess(md, pr::PnoS, "P bal non-occld stablz", "g P m-2 day-1", "PnoS", 0);
  SetProcess(md, pr::psiS, "soil potential", "MPa", "psiS", 4);
  SetProcess(md, pr::c_cmax, "canopy cond max", "m day-1", "c_cmax", 0);
  SetProcess(md, pr::c_cs, "canopy cond soil limite", "m day-1", "c_cs", 0);
  SetProcess(md, pr::c_cI, "canopy cond light opt", "m day-1", "c_cI", 0);
  SetProcess(md, pr::c_c, "canopy cond", "m day-1", "c_c", 0);
  SetProcess(md, pr::UCc, "photosynthesis CO2", "g C m-2 day-1", "UCc", 0);
  SetProcess(md, pr::UCI, "photosynthesis light", "g C m-2 day-1", "UCI", 0);
  SetProcess(md, pr::UCW, "photosynthesis water", "g C m-2 day-1", "UCW", 0);
  // Both groups of photosynthesis settings sit here, gC to aC for CO2 and gI to aL for light, at
  // positions 35 to 45. UCc, UCI and UCW come before this row and carry no parameters.
  SetProcess(md, pr::UC, "C bal photosynthesis", "g C m-2 day-1", "UC", 0,
             {
                 {"Ps CO2 rate constant", "g C effort-1 day-1", "gC"},
                 {"1/2 sat CA", "ppm", "kC"},
                 {"Tmax Ps CA", "oC", "TxC"},
                 {"Topt Ps CA", "oC", "ToC"},
                 {"T exp Ps CA", "oC-1", "aC"},
                 {"Ps light constant", "g C effort-1 day-1", "gI"},
                 {"quantum yeild", "gC MJ-1", "E0"},
                 {"light extinct", "none", "kI"},
                 {"Tmax Ps light", "oC", "TxL"},
                 {"Topt Ps light", "oC", "ToL"},
                 {"T exp Ps light", "oC-1", "aL"},
             });
  // Positions 46 to 49. c_smax is labelled per hour, while the canopy conductances c_cmax, c_cs,
  // c_cI and c_c above are labelled per day. The unit text converts nothing, so code that combines
  // them has to bring in the factor itself: 1 m hr-1 sustained for 24 hours is 24 m day-1.
  SetProcess(md, pr::UW, "W bal water uptake", "mm day-1", "UW", 0,
             {
                 {"H2O uptake constant", "mm/MPa/m/day", "gW"},
                 {"PET 1/2 sat par", "mm day", "kE"},
                 {"max leaf cond", "m hr-1", "c_smax"},
                 {"Ca H2O weighting", "none", "beta"},
             });
  SetProcess(md, pr::UWp, "potential ET", "mm day-1", "UWp", 0);
  SetProcess(md, pr::NH4aq, "aqueous NH4", "umol NH4 L-1", "NH4aq", 4);
  SetProcess(md, pr::UNH4, "N bal NH4 uptake", "gN m-2 day-1", "UNH4", 0);
  SetProcess(md, pr::NO3aq, "aqueous NO3", "umol NO3 L-1", "NO3aq", 4);
  SetProcess(md, pr::UNO3, "N bal NO3 uptake", "gN m-2 day-1", "UNO3", 0);
  SetProcess(md, pr::DOM, "Aq labile DOM", "umol C L-1", "DOM", 4);
  SetProcess(md, pr::DOMR, "Aq recalcitrant DOM", "umol C L-1", "DOMR", 4);
  SetProcess(md, pr::UDOM, "DOM uptake", "gC m-2 day-1", "UDOM", 0);
  SetProcess(md, pr::UDON, "N bal DON uptake", "gN m-2 day-1", "UDON", 0);
  SetProcess(md, pr::UNfix, "N bal N fixation", "gN m-2 day-1", "UNfix", 0);
  // The group's total row carries the constants of all four N sources, at positions 50 to 64. NH4,
  // NO3 and DOM have a rate, a half-saturation constant and a Q10 each; N fixation has only a rate
  // and a Q10. That makes 3 + 3 + 3 + 2 = 11 entries, followed by four C costs. The groups are
  // therefore not equally long, and stepping through them by three runs past the end of the
  // fixation group into NH4Ccost.
  SetProcess(md, pr::UNtot, "N bal total N uptake", "gN m-2 day-1", "UNtot", 0,
             {
                 {"NH4 uptake const", "gN effort-1 day-1", "gNH4"},
                 {"NH4 1/2 sat const", "umol L-1", "kNH4"},
                 {"Q10 NH4 uptake", "none", "Q10NH4"},
                 {"NO3 uptake const", "gN effort-1 day-1", "gNO3"},
                 {"NO31/2 sat const", "umol L-1", "kNO3"},
                 {"Q10 NO3 uptake", "none", "Q10NO3"},
                 {"DOM uptake const", "gC effort-1 day-1", "gDOM"},
                 {"DOM 1/2 sat const", "umol L-1", "kDOM"},
                 {"Q10 DOM uptake", "none", "Q10DOM"},
                 {"N fix rate const", "gN effort-1 day-1", "gNfix"},
                 {"Q10 N fix", "none", "Q10Nfix"},
                 {"NH4 C cost", "gC g-1 N", "NH4Ccost"},
                 {"NO3 C cost", "gC g-1 N", "NO3Ccost"},
                 {"DON C cost", "gC g-1 N", "DONCcost"},
                 {"N fix C cost", "gC g-1 N", "NfixCcost"},
             });
  SetProcess(md, pr::PO4aq, "aqueous PO4", "umol PO4 L-1", "PO4aq", 4);
  SetProcess(md, pr::UPO4, "P bal PO4 uptake", "gP m-2 day-1", "UPO4", 0,
             {
                 {"PO4 uptake const", "gP effort-1 day-1", "gPO4"},
                 {"PO4 1/2 sat const", "umol L-1", "kPO4"},
                 {"Q10 PO4 uptake", "none", "Q10PO4"},
             });
  SetProcess(md, pr::aqN, "actual N conc.", "g N g-1 DW", "aqN", 0);
  // Seven entries at positions 68 to 74: live tissue for leaf, wood and root, then litter in the
  // same order, then kq. The P list under qP repeats the first six in that order, so a distance of
  // 7 links the N and P entries, as from qLN at 68 to qLP at 75. It holds only while kq stays last
  // and the two lists keep the same order.
  SetProcess(md, pr::qN, "optimum N conc.", "g N g-1 DW", "qN", 0,
             {
                 {"leaf N:DW", "g N g-1 DW", "qLN"},
                 {"Wood N:DW", "g N g-1 DW", "qWN"},
                 {"root N:DW", "g N g-1 DW", "qRN"},
                 {"leaf litter N:DW", "g N g-1 DW", "qLNl"},
                 {"wood litter N:DW", "g N g-1 DW", "qWNl"},
                 {"root litter N:DW", "g N g-1 DW", "qRNl"},
                 {"stoichio feedback", "none", "kq"},
             });
  SetProcess(md, pr::aqP, "actual P conc.", "g P g-1 DW", "aqP", 0);
  SetProcess(md, pr::qP, "optimum P conc.", "g P g-1 DW", "qP", 0,
             {
                 {"leaf P:DW", "g P g-1 DW", "qLP"},
                 {"Wood P:DW", "g P g-1 DW", "qWP"},
                 {"root P:DW", "g P g-1 DW", "qRP"},
                 {"leaf litter P:DW", "g P g-1 DW", "qLPl"},
                 {"wood litter P:DW", "g P g-1 DW", "qWPl"},
                 {"root litter P:DW", "g P g-1 DW", "qRPl"},
             });
  // Positions 81 to 84 serve the litter rows. The N and P rows that follow have no list, and the
  // coarse litter and debris groups below repeat the pattern: parameters hang on the C row, LCWC
  // or LCWCa, and the N and P rows stay bare.
  SetProcess(md, pr::LitC, "C bal Litter C", "g C m-2 day-1", "LitC", 1,
             {
                 {"leaf turnover evergreen", "day-1", "mAL"},
                 {"BW turnover", "day-1", "mW"},
                 {"root turnover", "day-1", "mAR"},
                 {"min canopy fraction", "none", "fracmin"},
             });
  SetProcess(md, pr::LitN, "N bal Litter N", "g N m-2 day-1", "LitN", 1);
  SetProcess(md, pr::LitP, "P bal Litter P", "g P m-2 day-1", "LitP", 1);
  SetProcess(md, pr::LCWC, "C coarse litter", "g C m-2 day-1", "LCWC", 1,
             {
                 {"coarse woody turnover", "day-1", "mCW"},
                 {"wood litter exp", "none", "mCWex"},
                 {"coarse litter N:DW", "gN g-1 DW", "qWNwl"},
                 {"coarse litter P:DW", "gP g-1 DW", "qWPwl"},
             });
  SetProcess(md, pr::LCWN, "N coarse litter", "g N m-2 day-1", "LCWN", 1);
  SetProcess(md, pr::LCWP, "P coarse litter", "g P m-2 day-1", "LCWP", 1);
  SetProcess(md, pr::LCWCa, "C CWD activation", "g C m-2 day-1", "LCWCa", 1,
             {
                 {"CWD turnover", "day-1", "omega"},
             });
  SetProcess(md, pr::LCWNa, "N CWD activation", "g N m-2 day-1", "LCWNa", 1);
  SetProcess(md, pr::LCWPa, "P CWD activation", "g P m-2 day-1", "LCWPa", 1);
  SetProcess(md, pr::RCm, "maint C req", "gC m-2 day-1", "RCm", 1);
  // Q10R at position 93 is a separate entry from Q10, listed under Rm, and from the Q10 entries of
  // the uptake processes. Symbols are what tells them apart, so a text lookup has to match the
  // whole symbol and not just its beginning.
  SetProcess(md, pr::RCPt, "C bal total plant resp", "g C m-2 day-1", "RCPt", 1,
             {
                 {"active resp", "gC g-1 N day-1", "rmA"},
                 {"woody resp", "gC g-1 N day-1", "rmW"},
                 {"sapwd:heartwd parti exp", "m2 g-1 DW", "krmW"},
                 {"Q10 respiration", "none", "Q10R"},
                 {"growth resp", "fraction", "rgrow"},
             });
  SetProcess(md, pr::NUE, "N-use eff", "gDW g-1 N", "NUE", 1);
  SetProcess(md, pr::PUE, "P-use eff", "gDW g-1 P", "PUE", 1);
  SetProcess(md, pr::WUE, "H2O-use eff", "gDW g-1 P", "WUE", 1);
  // Five entries at positions 95 to 99. Up to here the parameter order agrees with the pa
  // constants of r1; the first difference comes in the list of UNmtot.
  SetProcess(md, pr::Vstar, "allocatable effort", "effort g-1 DW", "Vstar", 0,
             {
                 {"acclim rate", "day-1", "a"},
                 {"requirement turnover", "day-1", "tau"},
                 {"effort surcharge", "effort", "Vsc"},
                 {"N-yield variance", "none", "epsilon"},
                 {"max req to up index", "none", "lambda"},
             });
  SetProcess(md, pr::RCg, "growth C req", "gC m-2 day-1", "RCg", 1);
  SetProcess(md, pr::RNg, "growth N req", "gN m-2 day-1", "RNg", 1);
  SetProcess(md, pr::RPg, "growth P req", "gP m-2 day-1", "RPg", 1);
  SetProcess(md, pr::yNH4, "yield NH4", "g N m-2 day-1", "yNH4", 0);
  SetProcess(md, pr::yNO3, "yield NO3", "g N m-2 day-1", "yNO3", 0);
  SetProcess(md, pr::yDON, "yield DON", "g N m-2 day-1", "yDON", 0);
  SetProcess(md, pr::yNfix, "yield Nfixt", "g N m-2 day-1", "yNfix", 0);
  SetProcess(md, pr::sumUy, "yield x uptake", "(gNm-2day-1)2", "sumUy", 0);
  SetProcess(md, pr::RC, "Total C req", "g C m-2 day-1", "RC", 0);
  SetProcess(md, pr::RP, "Total PO4 req", "g P m-2 day-1", "RP", 0);
  SetProcess(md, pr::RNT, "Total N req", "g N m-2 day-1", "RNT", 0);
  SetProcess(md, pr::RNH4, "Total NH4 req", "g N m-2 day-1", "RNH4", 0);
  SetProcess(md, pr::RNO3, "Total NO3 req", "g N m-2 day-1", "RNO3", 0);
  SetProcess(md, pr::RDON, "Total DON req", "g N m-2 day-1", "RDON", 0);
  SetProcess(md, pr::RNfix, "Total Nfix req", "g N m-2 day-1", "RNfix", 0);
  SetProcess(md, pr::PHI, "Mean req:uptake", "none", "PHI", 0);
  SetProcess(md, pr::Ci, "mesophyll CA", "ppm", "Ci", 0);
  SetProcess(md, pr::VTot, "Total effort", "none", "VTot", 0);
  SetProcess(md, pr::VR, "Total root effort", "none", "VR", 0);
  SetProcess(md, pr::VL, "Total leaf effort", "none", "VL", 0);
  SetProcess(md, pr::NPP, "C bal NPP", "g C m-2 day-1", "NPP", 0);
  SetProcess(md, pr::RO, "W bal runoff", "mm day-1", "RO", 4);
  SetProcess(md, pr::LNH4, "NH4 leach", "gN m-2 day-1", "LNH4", 4);
  SetProcess(md, pr::LNO3, "NO3 leach", "gN m-2 day-1", "LNO3", 4);
  SetProcess(md, pr::LDOM, "C bal DOM leach", "gC m-2 day-1", "LDOM", 4);
  SetProcess(md, pr::LDOMR, "C bal DOMR leach", "gC m-2 day-1", "LDOMR", 4);
  SetProcess(md, pr::LDON, "N bal DON leach", "gN m-2 day-1", "LDON", 4);
  SetProcess(md, pr::LDONR, "N bal DONR leach", "gN m-2 day-1", "LDONR", 4);
  SetProcess(md, pr::LNtot, "N bal total N leach", "gN m-2 day-1", "LNtot", 4);
  SetProcess(md, pr::LPO4, "P bal PO4 leach", "gP m-2 day-1", "LPO4", 4);
  SetProcess(md, pr::thetaN, "thetaN", "gC/gN", "thetaN", 2);
  SetProcess(md, pr::thetaP, "thetaP", "gC/gP", "thetaP", 2);
  SetProcess(md, pr::UNH4m, "N bal Micr NH4 uptake", "g N m-2 day-1", "UNH4m", 2);
  SetProcess(md, pr::UNO3m, "N bal Micr NO3 uptake", "g N m-2 day-1", "UNO3m", 2);
  SetProcess(md, pr::UDOMm, "C bal Micr DOM uptake", "g N m-2 day-1", "UDOMm", 2);
  SetProcess(md, pr::UDONm, "N bal Micr DON uptake", "g N m-2 day-1", "UDONm", 2);
  // phiNII is second in this list, at position 101, where r1 has alphaNH4. alphaNH4 is thus at 102
  // here, and each later parameter that r1 also has lies at least one place further on. Input that
  // is ordered by position cannot be shared between the revisions, whereas symbols keep their
  // meaning.
  SetProcess(md, pr::UNmtot, "N bal tot Micr N uptake", "g N m-2 day-1", "UNmtot", 2,
             {
                 {"microb return C:N", "g C/g N", "phiN"},
                 {"Phase II OM C:N", "g C/g N", "phiNII"},
                 {"NH4 up par m", "g N m-2 day-1", "alphaNH4"},
                 {"NH4 1/2sat m", "umol N L-1", "kNH4m"},
                 {"NO3 up par m", "g N m-2 day-1", "alphaNO3"},
                 {"NO3 1/2sat m", "umol N L-1", "kNO3m"},
                 {"DOM up par m", "day-1", "alphaDOM"},
                 {"DOM 1/2sat m", "umol N L-1", "kDOMm"},
                 {"DOM prod rate", "m2 g-1 N", "rrDOM"},
                 {"DOMR prod rate", "m2 g-1 N", "rrDOMR"},
                 {"C:N DOM", "gC g-1 N", "qDOM"},
                 {"C:N DOMR", "gC g-1 N", "qDOMR"},
                 {"Nitrifica rate", "g N m-2", "rrNitr"},
                 {"Nitrifica 1/2sat const", "umol N L-1", "kNH4Nitr"},
             });
  // phiPII adds a second shift. phiP is at 114 against 113 in r1, but alphaPO4 is at 116 against
  // 114, and the distance stays two from there to scET.
  SetProcess(md, pr::UPO4m, "P bal Micr P uptake", "g P m-2 day-1", "UPO4m", 2,
             {
                 {"microb return C:P", "g C/g N", "phiP"},
                 {"Phase II OM C:P", "g C/g N", "phiPII"},
                 {"PO4 up par m", "g P m-2 day-1", "alphaPO4"},
                 {"PO4 1/2sat m", "umol P L-1", "kPO4m"},
             });
  SetProcess(md, pr::MC, "total C consump", "g C m-2 day-1", "MC", 2);
  SetProcess(md, pr::MN, "total N consump", "g N m-2 day-1", "MN", 2);
  SetProcess(md, pr::MP, "total P consump", "g P m-2 day-1", "MP", 2);
  SetProcess(md, pr::lambdaC, "C efficiency", "none", "lambdaC", 3);
  SetProcess(md, pr::lambdaN, "N efficiency", "none", "lambdaN", 3);
  SetProcess(md, pr::lambdaP, "P efficiency", "none", "lambdaP", 3);
  // These eight entries, positions 118 to 125, come after the consumption and efficiency rows. The
  // gross mineralization rows RNm and RPm follow without a list of their own.
  SetProcess(md, pr::Rm, "C bal Microbial resp", "g C m-2 day-1", "Rm", 3,
             {
                 {"max C eff", "none", "epsilonC"},
                 {"N pref coef", "none", "nuN"},
                 {"P pref coef", "none", "nuP"},
                 {"metabolic const", "day-1", "psi"},
                 {"Q10 microb resp", "none", "Q10"},
                 {"opt moisture", "pore fraction", "H2Oopt"},
                 {"J paramter", "none", "Jmoist"},
                 {"minimum moist", "pore fraction", "H2Omin"},
             });
  SetProcess(md, pr::RNm, "N bal gross N min", "g N m-2 day-1", "RNm", 3);
  SetProcess(md, pr::RPm, "P bal gross P min", "g P m-2 day-1", "RPm", 3);
  // xiII is the single transition modifier and is attached to the C row only; TIIN and TIIP add no
  // parameters. MIIC with rhoII is set up the same way, so the two modifiers are neighbours at
  // positions 126 and 127.
  SetProcess(md, pr::TIIC, "C bal Phase II tran", "g C m-2 day-1", "TIIC", 3,
             {
                 {"transition rate modifier", "none", "xiII"},
             });
  SetProcess(md, pr::TIIN, "N bal Phase II tran", "g C m-2 day-1", "TIIN", 3);
  SetProcess(md, pr::TIIP, "P bal Phase II tran", "g C m-2 day-1", "TIIP", 3);
  SetProcess(md, pr::MIIC, "C bal Phase II min", "g C m-2 day-1", "MIIC", 3,
             {
                 {"mineralize rate modifier", "none", "rhoII"},
             });
  SetProcess(md, pr::MIIN, "N bal Phase II min", "g C m-2 day-1", "MIIN", 3);
  SetProcess(md, pr::MIIP, "P bal Phase II min", "g C m-2 day-1", "MIIP", 3);
  SetProcess(md, pr::NNSfix, "N Bal Non Sym N fix", "g N m-2 day-1", "NNSfix", 3,
             {
                 {"lichen rate const", "g N m-2 day-1", "betaNfix"},
                 {"soil Nfix rate const", "g2 N g-2 C day-1", "gammaNfix"},
                 {"Nfic crit C:N", "g C g-1 N", "qSfix"},
             });
  SetProcess(md, pr::PDOM, "C bal DOM production", "gC m-2 day-1", "PDOM", 3);
  SetProcess(md, pr::PDOMR, "C bal DOMR production", "gC m-2 day-1", "PDOMR", 3);
  SetProcess(md, pr::PDON, "N bal DON production", "gN m-2 day-1", "PDON", 3);
  SetProcess(md, pr::PDONR, "N bal DONR production", "gN m-2 day-1", "PDONR", 3);
  SetProcess(md, pr::Nitr, "N bal NItrification", "g N m-2 day-1", "Nitr", 3);
  // The eight changes of effort and their total stand at processes 198 to 206. They are model
  // processes in their own right and not the derivative slots of the V states: the derivative of
  // VC, state 4, is process 4, while dVC is process 198.
  SetProcess(md, pr::dVC, "delta effort C", "effort g-1 DW day-1", "dVC", 0);
  SetProcess(md, pr::dVNH4, "delta effort NH4", "effort g-1 DW day-1", "dVNH4", 0);
  SetProcess(md, pr::dVNO3, "delta effort NO3", "effort g-1 DW day-1", "dVNO3", 0);
  SetProcess(md, pr::dVDON, "delta effort DON", "effort g-2 DW day-1", "dVDON", 0);
  SetProcess(md, pr::dVNfix, "delta effort Nfix", "effort g-2 DW day-1", "dVNfix", 0);
  SetProcess(md, pr::dVP, "delta effort PO4", "effort g-1 DW day-1", "dVP", 0);
  SetProcess(md, pr::dVI, "delta effort light", "effort g-1 DW day-1", "dVI", 0);
  SetProcess(md, pr::dVW, "delta effort H2O", "effort g-1 DW day-1", "dVW", 0);
  SetProcess(md, pr::dVtot, "delta effort total", "effort g-2 DW day-1", "dVtot", 0);
  SetProcess(md, pr::RW, "Total H2O req", "mm day-1", "RW", 0);
  SetProcess(md, pr::Ndeptot, "N bal total Ndep", "g N m-2 day-1", "Ndeptot", 4);
  SetProcess(md, pr::netNmin, "N bal net N min", "g N m-2 day-1", "netNmin", 3);
  SetProcess(md, pr::netPmin, "P bal net P min", "g N m-2 day-1", "netPmin", 3);
  SetProcess(md, pr::NEP, "C bal NEP", "g C m-2 day-1", "NEP", 0);
  SetProcess(md, pr::NENB, "N bal Net ecos", "g N m-2 day-1", "NENB", 0);
  SetProcess(md, pr::NEPB, "P bal Net ecos", "g P m-2 day-1", "NEPB", 0);
  SetProcess(md, pr::Cbud, "C bal budget", "g C m-2 day-1", "Cbud", 0);
  SetProcess(md, pr::BTstar, "biomass w full canopy", "g C m-2", "BTstar", 0);
  SetProcess(md, pr::LitCan, "Canopy litter", "gr m-2 day-1", "LitCan", 1);
  SetProcess(md, pr::gWstar, "optimum canopy cond", "dum", "gWstar", 1);
  SetProcess(md, pr::UWS, "potential water uptake", "mm day-1", "UWS", 1);
  SetProcess(md, pr::WmGPP, "Williams GPP", "gC m-2 day-1", "WmGPP", 1);
  SetProcess(md, pr::SM, "Snow melt", "mm day-1", "SM", 4,
             {
                 {"short wave coef", "none", "SWC"},
                 {"longwave coef", "none", "SB"},
                 {"latent heat of fusion H2O", "mm m2 MJ-1", "NRC"},
                 {"convective coef", "mm oC-1 day-1", "CC"},
                 {"snow cirt temp", "oC", "Tcrit"},
             });
  // Two kinds of threshold are mixed in this list. JDstart, JDfallstart and JDfallend are labelled
  // as days of the year, Ddbud and Ddfull as degree days, the unit family of the state DDay. A
  // value of 100 means a calendar day in the first kind and an accumulated warmth sum in the
  // second, so they must not be compared with each other or swapped.
  SetProcess(md, pr::Jday, "Julian Day", "day", "Jday", 4,
             {
                 {"time offset", "days", "Tly"},
                 {"start Deg day sum", "Julian Day", "JDstart"},
                 {"Deg day bud open", "Deg day", "Ddbud"},
                 {"Deg day full canopy", "Deg day", "Ddfull"},
                 {"day fall starts", "Julian day", "JDfallstart"},
                 {"day fall ends", "Julian day", "JDfallend"},
                 {"latitude", "degrees", "lat"},
             });
  SetProcess(md, pr::DL, "Day length", "hr day-1", "DL", 1);
  SetProcess(md, pr::delta, "declination", "radians", "delta", 1);
  SetProcess(md, pr::Intrcpt, "Interception", "mm day-1", "Intrcpt", 4);
  SetProcess(md, pr::LAMBDA_C, "requirement ratio CA", "none", "LAMBDA_C", 1);
  SetProcess(md, pr::LAMBDA_I, "requirement ratio light", "none", "LAMBDA_I", 1);
  SetProcess(md, pr::LAMBDA_NH4, "requirement ratio NH4", "none", "LAMBDA_NH4", 1);
  SetProcess(md, pr::LAMBDA_NO3, "requirement ratio NO3", "none", "LAMBDA_NO3", 1);
  SetProcess(md, pr::LAMBDA_DON, "requirement ratio DON", "none", "LAMBDA_DON", 1);
  SetProcess(md, pr::LAMBDA_Nfix, "requirement ratio Nfix", "none", "LAMBDA_Nfix", 1);
  SetProcess(md, pr::LAMBDA_P, "requirement ratio PO4", "none", "LAMBDA_P", 1);
  // The last of the requirement ratios takes the list for the block, positions 143 to 149. It
  // holds the C, N and P gains and the settings for P weathering, none of which is labelled as
  // belonging to water.
  SetProcess(md, pr::LAMBDA_W, "requirement ratio H2O", "none", "LAMBDA_W", 1,
             {
                 {"gain C", "none", "Cgain"},
                 {"gain N", "none", "Ngain"},
                 {"gain P", "none", "Pgain"},
                 {"Crit P effort", "effort g-1 DW", "VPcrit"},
                 {"Weathering gain", "g DW effort-1 day-1", "gammaP"},
                 {"C cost of P weathering", "g C m-2", "gammaPC"},
                 {"N cost of P weathering", "g N m-2", "gammaPN"},
             });
  SetProcess(md, pr::dUcdVC, "marginal yield C", "gC m-2 day-1 effort-1", "dUcdVC", 0);
  SetProcess(md, pr::dUcdVW, "marginal yield W", "gC m-2 day-1 effort-1", "dUcdVW", 0);
  SetProcess(md, pr::dUcIdVI, "marginal yield I", "gC m-2 day-1 effort-1", "dUcIdVI", 0);
  SetProcess(md, pr::dUNdVNH4, "marginal yield NH4", "gC m-2 day-1 effort-1", "dUNdVNH4", 0);
  SetProcess(md, pr::dUNdVNO3, "marginal yield NO3", "gC m-2 day-1 effort-1", "dUNdVNO3", 0);
  SetProcess(md, pr::dUNdVDON, "marginal yield DON", "gC m-2 day-1 effort-1", "dUNdVDON", 0);
  SetProcess(md, pr::dUNdVNfix, "marginal yield Nfix", "gC m-2 day-1 effort-1", "dUNdVNfix", 0);
  SetProcess(md, pr::dUcdVmax, "max marginal yield C", "gC m-2 day-1 effort-1", "dUcdVmax", 0);
  SetProcess(md, pr::BetaNRD, "near root depletion fac", "none", "BetaNRD", 0);
  SetProcess(md, pr::rD, "between root half dista", "none", "rD", 0);
  // The first ten entries, a_srl to scET, follow the order of r1 at positions 150 to 159. CP1,
  // CP2, SPO4 and CP4 come after them at 160 to 163, so SPO4 lies between two CP entries and the
  // CP group cannot be walked as one unbroken range. SPO4 also sits far from the other sorption
  // capacities, which are listed under AW.
  SetProcess(md, pr::RL, "Root Length", "m m-2 soil", "RL", 0,
             {
                 {"specific root length", "m g-1 DW", "a_srl"},
                 {"root radius", "m", "rr"},
                 {"diffusion NH4", "m2 d-1", "DNH4"},
                 {"diffusion NO3", "m2 d-1", "DNO3"},
                 {"diffusion DON", "m2 d-1", "DDOM"},
                 {"diffusion PO4", "m2 d-1", "DPO4"},
                 {"Nfix inhibition", "none", "NfixI"},
                 {"scaler UCI", "none", "sUCI"},
                 {"scaler UCc", "none", "sUCc"},
                 {"scaler ET", "none", "scET"},
                 {"cum proc 1", "none", "CP1"},
                 {"cum proc 2", "none", "CP2"},
                 {"PO4 sorp cap", "g PO4-P Mg-1 dry soil", "SPO4"},
                 {"cum proc 4", "none", "CP4"},
             });
  // DNtr and calib stand behind RL, the last process of r1, so the 163 shared processes keep their
  // order. Their numbers differ only by the 13 extra states: Ta is 68 in r1 and 81 here, RL is 230
  // there and 243 here. DNtr is then 244 and calib 245. A process placed earlier would break that
  // constant distance.
  SetProcess(md, pr::DNtr, "Denitrification", "g N m-2 day-1", "DNtr", 4,
             {
                 {"rate constant", "g N m-2 day-1", "aDNtr"},
                 {"minimum moisture", "fraction soil volume", "theta0"},
                 {"half sat DNtr", "umol L-1", "kDNtr"},
                 {"Jday divisor", "days", "JdayD"},
             });
  // One process carries all the calibration settings, 48 entries at positions 168 to 215, which
  // close the parameter table. Many targets are labelled per year while the process rates they
  // relate to are labelled per day, so a comparison needs a sum over the year: a steady 2 g C m-2
  // day-1 amounts to 730 g C m-2 in 365 days. Entries added at the end of this list leave all
  // existing positions alone.
  SetProcess(md, pr::calib, "Calibration", "none", "calib", 2,
             {
                 {"calibrate", "none", "calibrate"},
                 {"canopy effort", "none", "VLtar"},
                 {"GPP target", "g C/m2/yr", "GPPtar"},
                 {"P up target", "g P/m2/yr", "UPtar"},
                 {"NH4 up target", "gN/m2/yr", "UNH4tar"},
                 {"NO3 up target", "gN/m2/yr", "UNO3tar"},
                 {"DON up target", "gN/m2/yr", "UDONtar"},
                 {"Nfix target", "gN/m2/yr", "UNfixtar"},
                 {"microbe P up target", "g P/m2/yr", "UPO4mtar"},
                 {"microbe NH4 up target", "gN/m2/yr", "UNH4mtar"},
                 {"microbe NO3 up target", "gN/m2/yr", "UNO3mtar"},
                 {"microbe DOM up target", "gC/m2/yr", "UDOMmtar"},
                 {"DOM prod target", "gC/m2/yr", "PDOMtar"},
                 {"DOMR prod target", "gC/m2/yr", "PDOMRtar"},
                 {"TIIC/MIIC target", "gC/m2/yr", "TIICtar"},
                 {"ET target", "mm/yr", "ETtar"},
                 {"Denitr target", "gN/m2/yr", "DNtrTar"},
                 {"WD lit infection", "g DW/m2", "Winf"},
                 {"WD Lit slope", "none", "Wslope"},
                 {"LitC target", "gC/m2/yr", "LitCtar"},
                 {"LitN target", "gN/m2/yr", "LitNtar"},
                 {"LitP target", "gP/m2/yr", "LitPtar"},
                 {"Phase I C target", "gC/m2", "DCtar"},
                 {"Phase I N target", "gN/m2", "DNtar"},
                 {"Phase I P target", "gP/m2", "DPtar"},
                 {"VN fraction", "none", "fracVN"},
                 {"VW target", "none", "VWtar"},
                 {"NPP target", "gC/m2/yr", "NPPtar"},
                 {"allom par", "none", "alloT"},
                 {"last VC", "none", "lastVC"},
                 {"last VI", "none", "lastVI"},
                 {"last VW", "none", "lastVW"},
                 {"LCWC target", "gC m-2 yr-1", "LCWCtar"},
                 {"Nitrification target", "gN m-2 yr-1", "Nitrtar"},
                 {"WC target", "gC m-2", "WCtar"},
                 {"DOM target", "gC m-2", "DOMtar"},
                 {"DOMR target", "gC m-2", "DOMRtar"},
                 {"NH4 target", "gN m-2", "NH4tar"},
                 {"NO3 target", "gN m-2", "NO3tar"},
                 {"PO4 target", "gP m-2", "PO4tar"},
                 {"PA target", "gP m-2", "PAtar"},
                 {"Pno target", "gP m-2", "Pnotar"},
                 {"Poccl target", "gP m-2", "Poccltar"},
                 {"PA loss rate", "gP m-2 yr-1", "deltaPA"},
                 {"Pno gain rate", "gP m-2 yr-1", "deltaPno"},
                 {"Poccl gain rate", "gP m-2 yr-1", "deltaPoccl"},
                 {"PO4P target", "g P m-2 yr-1", "PO4Ptar"},
                 {"Biomass C target", "g C m-2", "BCtar"},
             });
}

// Drivers have a table and a numbering of their own, starting again at 1, so dr::ISW and st::BC
// are both 1 and only the table tells them apart. They have no derivative slots and do not enter
// the process count. The 14 calls correspond to kNumDrivers, which again comes from the vocabulary
// and not from the calls.
void DefineDrivers(ModelData& md) {
  md.ModelDef.numdrivers = kNumDrivers;
  SetDriver(md, dr::ISW, "total short wave", "MJ m-2 day-1", "ISW");
  SetDriver(md, dr::Tmin, "Temperature min", "oC", "Tmin");
  SetDriver(md, dr::Tmax, "Temperature max", "oC", "Tmax");
  SetDriver(md, dr::CA, "carbon dioxide", "ppm", "CA");
  SetDriver(md, dr::INH4, "NH4 input", "g N m-2", "INH4");
  SetDriver(md, dr::INO3, "NO3 input", "g N m-2", "INO3");
  SetDriver(md, dr::IPO4, "PO4 input", "g P m-2", "IPO4");
  SetDriver(md, dr::rain, "ppt", "mm", "rain");
  SetDriver(md, dr::IDOM, "DOM input", "g N m-2", "IDOM");
  SetDriver(md, dr::IDOMR, "DOMR input", "g N m-2", "IDOMR");
  SetDriver(md, dr::IPa, "apatite input", "g N m-2", "IPa");
  SetDriver(md, dr::DOT, "Dept of thaw", "m", "DOT");
  // The two observed series take positions 13 and 14, after the twelve drivers that r1 also has,
  // so those keep the same numbers in both revisions. Their unit text is deliberately open, so it
  // cannot be used to choose a conversion.
  SetDriver(md, dr::OTS1, "Observed TS1", "various", "OTS1");
  SetDriver(md, dr::OTS2, "Observed TS2", "various", "OTS2");
}

}  // namespace

// Identity first, then states, processes and drivers, and the derivatives last. The caller
// supplies the ModelData, and the routine reports no result, so the filled tables are its only
// outcome. The three local routines have internal linkage, which leaves this function as the way
// to run them from outside.
void DefineModel(ModelData& md) {
  // A reference and not a copy: the assignments below must land in the caller's md, and the
  // routines called afterwards write their counts into the same object.
  TModelDef& def = md.ModelDef;
  def.modelname = "NUVIV";
  def.versionnumber = "1.0.0";
  def.contactperson = "NUVIV model author";
  def.contactaddress1 = "Plant-Soil Modelling Group";
  def.contactaddress2 = "Department of Ecosystem Science";
  def.contactaddress3 = "1 Research Way, Springfield";
  // The time unit of the model. It goes with the day-1 in the rate labels and has to be changed
  // together with the rate constants, since the text by itself rescales nothing.
  def.timeunit = "day";
  DefineStates(md);
  DefineProcesses(md);
  DefineDrivers(md);
  // This call receives nothing but md, so whatever it needs about the states has to be there
  // already; it must stay behind DefineStates. It covers the slots that DefineProcesses leaves
  // untouched, processes 1 to 80, one for each state.
  BuildDerivedProcesses(md);
}

}  // namespace nuv::nuviv::r2

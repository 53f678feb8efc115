// The editor's numbers: the tags by which the engine and the controls find controls, and
// the negative identifiers of the controls bound to no parameter. The layout attaches the
// controls with them; the refresh, the controls and the menus look them up.
#pragma once

namespace qmeditor {

// Canvas of the editor, in units; it is shown scaled (0.5 by default).
constexpr int kCanvasWidth = 1768;
constexpr int kCanvasHeight = 1340;

// Identifiers (negative parameter indexes, or a push button's own field).
constexpr int kIdSizeMenu = -2094;
constexpr int kIdPrevProgram = -2096;
constexpr int kIdNextProgram = -2097;
constexpr int kIdOptions = -2098;
constexpr int kIdLearn = -2099;
constexpr int kIdBankSelect0 = -2100;  // - bank
constexpr int kIdPlay = -2180;
constexpr int kIdReset = -2181;
constexpr int kIdRecord = -2182;
constexpr int kIdRunMode0 = -2183;  // - mode
constexpr int kIdToolSkip = -2188;
constexpr int kIdToolPitch = -2189;
constexpr int kIdToolOctave = -2190;
constexpr int kIdToolVelocity = -2191;
constexpr int kIdToolGate = -2192;
constexpr int kIdToolMute = -2193;
constexpr int kIdBankMode = -2194;

// Tags.
constexpr int kTagChain0 = 16;  // + bank: the chain switches, equal to their parameters
constexpr int kTagPivotKey = 42;
constexpr int kTagLearn = 2099;
constexpr int kTagBankSelect0 = 2100;  // + bank
constexpr int kTagBankLed0 = 2116;  // + bank
constexpr int kTagBankLedBlue0 = 2132;  // + bank
constexpr int kTagStepLed0 = 2148;  // + column
constexpr int kTagStepLedBlue0 = 2164;  // + column
constexpr int kTagPlay = 2180;
constexpr int kTagReset = 2181;
constexpr int kTagRecord = 2182;
constexpr int kTagRunMode0 = 2183;  // + mode
constexpr int kTagStepKnob0 = 2196;  // + 16 row + column, rows 0 .. 5
constexpr int kTagStepNumber0 = 2292;  // + column
constexpr int kTagMute0 = 2308;  // + column

constexpr int kNumRunModes = 5;

}  // namespace qmeditor

// Placeholder until the bridge lands: no rows.
#include "sim_bridge.h"

BridgeRow MaskedBridgeTable[24];
BridgeRow FrameBridgeTable[5];

void DefineMaskedRows(BridgeRow*) {}
void DefineFrameRows(BridgeRow*) {}
void PushMaskedRows(BridgeRow*) {}
void PushFrameRows(BridgeRow*) {}
void CALLBACK OnSimConnectDispatch(SimConnectRecvHeader*, DWORD, void*) {}

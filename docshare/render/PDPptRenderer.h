// The presentation renderer's back end behind IPDPPT: autoshapes through
// the autoshape dispatch, fill records for the text runs. The viewer
// installs it when it starts (CDvApp::Initialize).
#pragma once

class IPDPPTRenderer;

// The one renderer; it keeps no state.
IPDPPTRenderer* PDGetPPTRenderer();

// The provider's online session over the client media session of type 16
// (recording playback): the session's calls for the provider, and its
// notices handed on to the provider on the thread that runs the heartbeat.
#pragma once

#include "player/provider/RvnProvider.h"

// Makes a type-16 client media session inside the process's session
// manager (not split), its sink bound to the provider, into pSession; the
// session layer's result, with pSession null when it made none. Suits
// RvnSetServerSessionFactory.
CmResult RvnCreateClientSession(CRVNProvider* pProvider, IRvnServerSession*& pSession);

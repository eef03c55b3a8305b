// The engine user's media cipher, installed through a source or receiving
// channel; declared with the transcoder contract, where users meet it.
#pragma once

#include "video/engine/MvxTranscoder.h"

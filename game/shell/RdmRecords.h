#pragma once
// The reward client's shared records now live with the client; this name stays for older includes.
#include "game/rewardclient/RdmRecords.h"

#pragma once
// What the advert SDK tells its listeners about the advert behind a callback.
#include <string>
#include <utility>
#include <vector>

namespace pm {

struct OstrelCallbackInfo {
    std::string networkFirmId;       // the ad network that filled the request
    std::string adsourceId;          // the ad source of that network in the waterfall
    std::string networkPlacementId;  // the network's own placement
    // Further details of the impression, in the order the network gave them.
    std::vector<std::pair<std::string, std::string>> extra;
};

}  // namespace pm

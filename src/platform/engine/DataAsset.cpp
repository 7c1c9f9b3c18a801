/*
 * Holds the one process-wide table cache, created on first use and keyed by record type plus id.
 */
#include "platform/engine/DataAsset.h"

std::unordered_map<std::pair<std::type_index, std::string>, std::shared_ptr<void>,
                   DataAssets::KeyHash>&
DataAssets::Cache() {
    static std::unordered_map<std::pair<std::type_index, std::string>, std::shared_ptr<void>,
                              KeyHash>
        cache;
    return cache;
}

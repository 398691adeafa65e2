// Saving one stored file on the owner's thread, with what it could not store reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vidoria {

// Runs a writer of one stored file: each record it left out and a failure (StoreError) go to
// `report`; nothing is thrown.
void SaveReported(const std::function<std::vector<std::string>()>& write,
                  const std::function<void(const std::string&)>& report);

}  // namespace vidoria

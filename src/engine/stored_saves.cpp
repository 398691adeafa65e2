/*
 * Runs the writer, reports each left-out record it returns, and reports a StoreError's message
 * instead of letting it escape.
 */
#include "engine/stored_saves.h"

#include "library/store_error.h"

namespace vidoria {

void SaveReported(const std::function<std::vector<std::string>()>& write,
                  const std::function<void(const std::string&)>& report) {
  try {
    for (const std::string& leftOut : write()) report(leftOut);
  } catch (const StoreError& e) {
    report(e.what());
  }
}

}  // namespace vidoria

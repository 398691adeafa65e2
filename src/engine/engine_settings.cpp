// The engine's settings: each change takes effect at once, as a click on its control would; the
// settings service says what it sets off and the engine carries it out.
#include "engine/engine.h"

namespace vidoria {

void Engine::SetAutorun(bool on) {
  Apply(settings_.SetAutorun(on));
}

void Engine::SetAutostart(bool on) {
  Apply(settings_.SetAutostart(on));
}

void Engine::SetAutoscan(bool on) {
  Apply(settings_.SetAutoscan(on));
}

void Engine::SetScanMinutes(int minutes) {
  Apply(settings_.SetScanMinutes(minutes));
}

void Engine::SetLoginRequired(bool on) {
  Apply(settings_.SetLoginRequired(on));
}

std::optional<std::string> Engine::SetCredentials(std::string username, std::string password) {
  auto problem = settings_.SetCredentials(std::move(username), std::move(password));
  if (!problem) {
    server_->Access().SetCredentials(settings_.Current().username, settings_.Current().password);
  }
  return problem;
}

std::optional<std::string> Engine::SetPortText(std::string text) {
  return settings_.SetPortText(std::move(text));
}

}  // namespace vidoria

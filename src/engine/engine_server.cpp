// The engine's server controls: the server service listens with the settings' port and
// credentials.
#include "engine/engine.h"

namespace vidoria {

void Engine::SetServerNotifications(ServerNotifications notifications) {
  server_->SetNotifications(std::move(notifications));
}

void Engine::StartServer() {
  const Settings& settings = settings_.Current();
  server_->Access().SetCredentials(settings.username, settings.password);
  server_->Start(PortValue(settings.port));
}

void Engine::StopServer() {
  server_->Stop();
}

void Engine::SetSharing(bool on) {
  server_->SetSharing(on);
}

bool Engine::Listening() const {
  return server_->Listening();
}

std::string Engine::ListeningPort() const {
  return server_->Port();
}

uint64_t Engine::TakeBytesSent() {
  return server_->TakeBytesSent();
}

}  // namespace vidoria

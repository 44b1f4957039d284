#include <stdexcept>

#include "server/PlayerStore.h"

std::unique_ptr<PlayerStore> OpenPostgresPlayerStore(const std::string&, std::chrono::milliseconds) {
    throw std::runtime_error("player database: PostgreSQL is not supported by this build yet");
}

#include "audio/pulse_held_chord.h"

#include <utility>

namespace harmovik {

PulseHeldChordOutput::PulseHeldChordOutput(std::string applicationName, std::string serverName)
    : player_(std::move(applicationName), std::move(serverName)) {}

HeldChordStatus PulseHeldChordOutput::status() const {
    return ToHeldChordStatus(player_.status());
}

HeldChordStatus ToHeldChordStatus(const HeldChordPlayer::Status &status) {
    using From = HeldChordPlayer::State;
    using To = HeldChordStatus::State;
    To state = To::Idle;
    switch (status.state) {
    case From::Idle:
        state = To::Idle;
        break;
    case From::Connecting:
        state = To::Connecting;
        break;
    case From::Playing:
        state = To::Playing;
        break;
    case From::Failed:
        state = To::Failed;
        break;
    }
    return {state, status.error, status.failure, status.failures};
}

std::unique_ptr<HeldChordOutput> MakeHeldChordOutput(std::string applicationName,
                                                     std::string serverName) {
    return std::make_unique<PulseHeldChordOutput>(std::move(applicationName),
                                                  std::move(serverName));
}

} // namespace harmovik

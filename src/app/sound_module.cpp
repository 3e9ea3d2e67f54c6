#include "app/sound_module.h"

#include "core/loadable_module.h"

#include <cstdio>
#include <utility>

namespace harmovik {

namespace {

constexpr const char *kApplicationName = "Harmovik";

SoundModule::Factories LoadFactories() {
    SoundModule::Factories factories;
    const LoadedModule module = OpenModule(kPulseModuleFile);
    std::string error;
    factories.audioOutput = reinterpret_cast<MakePulseAudioOutput *>(
        ModuleSymbol(module, kMakePulseAudioOutput, error));
    factories.heldChordOutput = reinterpret_cast<MakePulseHeldChordOutput *>(
        ModuleSymbol(module, kMakePulseHeldChordOutput, error));
    factories.soundInput =
        reinterpret_cast<MakePulseSoundInput *>(ModuleSymbol(module, kMakePulseSoundInput, error));
    if (!factories.audioOutput || !factories.heldChordOutput || !factories.soundInput) {
        factories = {};
        factories.error = "the sound module could not be loaded: " + error;
    }
    return factories;
}

// Clips with nowhere to go: one line on standard error, as for a missing
// sound server, then silence.
class UnavailableAudioOutput final : public AudioOutput {
public:
    explicit UnavailableAudioOutput(std::string error) : error_(std::move(error)) {}

protected:
    void playClip(std::span<const std::uint8_t>) override {
        if (reported_)
            return;
        reported_ = true;
        std::fprintf(stderr, "harmovik: no sound: %s\n", error_.c_str());
    }

private:
    std::string error_;
    bool reported_ = false;
};

// Every attempt to sound fails, as when the sound library cannot start.
class UnavailableHeldChordOutput final : public HeldChordOutput {
public:
    explicit UnavailableHeldChordOutput(std::string error) { status_.error = std::move(error); }

    void start(std::span<const double>) override { fail(); }
    void retune(std::span<const double>) override {}
    void stop() override {}
    void playPhrase(std::span<const TimedChord>) override { fail(); }
    void retunePhrase(std::span<const TimedChord>) override {}
    bool playingPhrase() const override { return false; }
    void setVolume(int) override {}
    void setTimbre(Timbre) override {}
    bool holding() const override { return false; }
    HeldChordStatus status() const override { return status_; }

private:
    void fail() {
        status_.state = HeldChordStatus::State::Failed;
        status_.failure = HeldChordStatus::Failure::NoSoundLibrary;
        ++status_.failures;
    }

    HeldChordStatus status_;
};

// Nothing to listen through.
class UnavailableSoundInput final : public SoundInput {
public:
    explicit UnavailableSoundInput(std::string error) : error_(std::move(error)) {}

    void start(const std::string &) override { failed_ = true; }
    void stop() override { failed_ = false; }
    std::size_t read(std::span<float>) override { return 0; }
    int sampleRate() const override { return 0; }
    SoundInputStatus status() const override {
        return failed_ ? SoundInputStatus{SoundInputStatus::State::Failed, error_}
                       : SoundInputStatus{};
    }
    SoundSources listSources() const override { return {{}, {}, error_}; }

private:
    std::string error_;
    bool failed_ = false;
};

} // namespace

SoundModule::~SoundModule() {
    if (loading_.valid())
        loading_.wait();
}

void SoundModule::startLoading(std::function<void()> loaded) {
    if (!loading_.valid() && !loaded_)
        loading_ = std::async(std::launch::async, [loaded = std::move(loaded)] {
            Factories factories = LoadFactories();
            if (loaded)
                loaded();
            return factories;
        });
}

const SoundModule::Factories &SoundModule::factories() {
    if (!loaded_)
        loaded_ = loading_.valid() ? loading_.get() : LoadFactories();
    return *loaded_;
}

std::unique_ptr<AudioOutput> SoundModule::makeAudioOutput() {
    const Factories &made = factories();
    if (!made.audioOutput)
        return std::make_unique<UnavailableAudioOutput>(made.error);
    return std::unique_ptr<AudioOutput>(made.audioOutput(kApplicationName));
}

std::unique_ptr<HeldChordOutput> SoundModule::makeHeldChordOutput() {
    const Factories &made = factories();
    if (!made.heldChordOutput)
        return std::make_unique<UnavailableHeldChordOutput>(made.error);
    return std::unique_ptr<HeldChordOutput>(made.heldChordOutput(kApplicationName));
}

std::unique_ptr<SoundInput> SoundModule::makeSoundInput() {
    const Factories &made = factories();
    if (!made.soundInput)
        return std::make_unique<UnavailableSoundInput>(made.error);
    return std::unique_ptr<SoundInput>(made.soundInput(kApplicationName));
}

void ModulePhrasePlayer::prepare() {
    if (!player_) {
        output_ = module_.makeAudioOutput();
        player_ = std::make_unique<ClipPhrasePlayer>(*output_);
    }
}

bool ModulePhrasePlayer::start(PhraseClips clips, Finished finished) {
    prepare();
    return player_->start(std::move(clips), std::move(finished));
}

void ModulePhrasePlayer::stop() {
    if (player_)
        player_->stop();
}

void ModulePhrasePlayer::stopAndWait() {
    if (player_)
        player_->stopAndWait();
}

} // namespace harmovik

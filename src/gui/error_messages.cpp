#include "gui/error_messages.h"

#include "core/file_io.h"
#include "core/held_chord_output.h"
#include "core/scala_error.h"
#include "core/tuning.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace harmovik {

namespace {

QString Utf8(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Number(std::int64_t value) {
    return QString::number(value);
}

// Ten significant digits with a decimal comma: "231928233,9", "0,048".
QString Decimal(double value) {
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 10);
    QString text =
        QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString PitchText(const ScalaPitch &pitch) {
    if (pitch.ratio)
        return QString::number(pitch.ratio->num) + QLatin1Char('/') +
               QString::number(pitch.ratio->den);
    return Decimal(static_cast<double>(pitch.cents)) + QStringLiteral(" cent");
}

QString KeyText(std::int64_t key) {
    QString text = QStringLiteral("tangent ") + Number(key);
    const std::string_view note = NoteNameOfKey(key);
    if (!note.empty())
        text += QStringLiteral(" (") +
                QString::fromLatin1(note.data(), static_cast<qsizetype>(note.size())) +
                QLatin1Char(')');
    return text;
}

// An item as in "kan ikke bruges som ...".
QString ItemName(ScalaItem item) {
    switch (item) {
    case ScalaItem::None:
        return QStringLiteral("værdi");
    case ScalaItem::NoteCount:
        return QStringLiteral("antal toner");
    case ScalaItem::MapSize:
        return QStringLiteral("afbildningens størrelse");
    case ScalaItem::FirstKey:
        return QStringLiteral("første tangent");
    case ScalaItem::LastKey:
        return QStringLiteral("sidste tangent");
    case ScalaItem::MiddleKey:
        return QStringLiteral("midtertangent");
    case ScalaItem::ReferenceKey:
        return QStringLiteral("referencetangent");
    case ScalaItem::ReferenceFrequency:
        return QStringLiteral("referencefrekvens");
    case ScalaItem::FormalOctaveDegree:
        return QStringLiteral("trin for den formelle oktav");
    case ScalaItem::MappingEntry:
        return QStringLiteral("skalatrin eller x");
    }
    return QStringLiteral("værdi");
}

// The same item in its definite form: "her skulle ... stå".
QString DefiniteItemName(ScalaItem item) {
    switch (item) {
    case ScalaItem::None:
        return QStringLiteral("værdien");
    case ScalaItem::NoteCount:
        return QStringLiteral("antallet af toner");
    case ScalaItem::MapSize:
        return QStringLiteral("afbildningens størrelse");
    case ScalaItem::FirstKey:
        return QStringLiteral("den første tangent");
    case ScalaItem::LastKey:
        return QStringLiteral("den sidste tangent");
    case ScalaItem::MiddleKey:
        return QStringLiteral("midtertangenten");
    case ScalaItem::ReferenceKey:
        return QStringLiteral("referencetangenten");
    case ScalaItem::ReferenceFrequency:
        return QStringLiteral("referencefrekvensen");
    case ScalaItem::FormalOctaveDegree:
        return QStringLiteral("trinnet for den formelle oktav");
    case ScalaItem::MappingEntry:
        return QStringLiteral("et skalatrin eller x");
    }
    return QStringLiteral("værdien");
}

QString Reason(const ScalaProblem &p) {
    const QString found = QLatin1Char('\'') + Utf8(p.found) + QLatin1Char('\'');
    const QString notOctave =
        QStringLiteral("oktaven 2/1 (1200 cent): de ydre oktaver findes ved fordobling");
    const QString allRetuned =
        QStringLiteral("tangenterne 60 til 71 (C til H) skal alle omstemmes");
    const QString allMapped = QStringLiteral("tangenterne 60 til 71 (C til H) skal alle afbildes");
    switch (p.reason) {
    case ScalaReason::FileTooLarge:
        return QStringLiteral("filen er større end 1 MiB (%1 byte): den er hverken en skala eller "
                              "en tastaturafbildning")
            .arg(p.bytes);
    case ScalaReason::NotText:
        return QStringLiteral("filen er ikke en tekstfil: den indeholder NUL-byte (binære data "
                              "eller UTF-16 uden BOM-mærke)");
    case ScalaReason::NoDescription:
        return QStringLiteral("filen har hverken beskrivelse eller antal toner: den er ikke en "
                              "skala");
    case ScalaReason::NoNoteCount:
        return QStringLiteral("filen slutter efter beskrivelsen: antallet af toner mangler");
    case ScalaReason::PitchesMissing:
        return p.noteCount == 1
                   ? QStringLiteral("filen slutter efter %1 af sin ene tone").arg(p.pitchesRead)
                   : QStringLiteral("filen slutter efter %1 af sine %2 toner")
                         .arg(p.pitchesRead)
                         .arg(p.noteCount);
    case ScalaReason::EmptyLine:
        return QStringLiteral("linjen er tom: her skulle %1 stå").arg(DefiniteItemName(p.item));
    case ScalaReason::NotAWholeNumber:
        return found + QStringLiteral(" kan ikke bruges som ") + ItemName(p.item) +
               QStringLiteral(": skriv et helt tal") +
               (p.item == ScalaItem::NoteCount ? QStringLiteral(", f.eks. 12") : QString());
    case ScalaReason::NoteCountTooLarge:
        return found + QStringLiteral(" kan ikke bruges som antal toner: tallet er for stort");
    case ScalaReason::OutOfRange:
        return found + QStringLiteral(" kan ikke bruges som ") + ItemName(p.item) +
               QStringLiteral(": tallet skal ligge mellem %1 og %2").arg(p.lowest).arg(p.highest);
    case ScalaReason::NotAPitch:
        return found + QStringLiteral(" er ikke en tonehøjde: skriv et forhold som 5/4, et helt "
                                      "tal som 2 eller cent som 386.3");
    case ScalaReason::CentsTooLarge:
        return found + QStringLiteral(" er ikke en tonehøjde: antallet af cent er for stort");
    case ScalaReason::NegativeRatio:
        return found + QStringLiteral(" er ikke en tonehøjde: et forhold skal være større end nul "
                                      "(kun cent, skrevet med punktum, kan være negative)");
    case ScalaReason::ZeroRatio:
        return found + QStringLiteral(" er ikke en tonehøjde: et forhold skal være større end nul");
    case ScalaReason::ZeroDenominator:
        return found + QStringLiteral(" er ikke en tonehøjde: nævneren er nul");
    case ScalaReason::MappingEndsEarly:
        return QStringLiteral("filen slutter før %1: den er ikke en hel tastaturafbildning")
            .arg(DefiniteItemName(p.item));
    case ScalaReason::NotAFrequency:
        return found + QStringLiteral(" er ikke en referencefrekvens: skriv hertz som 440.0");
    case ScalaReason::FrequencyNotPositive:
        return found +
               QStringLiteral(" er ikke en referencefrekvens: den skal være over 0 Hz og endelig");
    case ScalaReason::NeedsTwelveNotes:
        return QStringLiteral("skalaen har %1: uden en tastaturafbildning (.kbm) skal den "
                              "have præcis 12")
            .arg(p.noteCount == 1 ? QStringLiteral("1 tone")
                                  : QStringLiteral("%1 toner").arg(p.noteCount));
    case ScalaReason::NoNotes:
        return QStringLiteral("skalaen har ingen toner ud over 1/1 og dermed ingen oktav at "
                              "gentage sig ved");
    case ScalaReason::PeriodNotOctave:
        return QStringLiteral("skalaen gentager sig ved %1, ikke ved ").arg(PitchText(p.pitch)) +
               notOctave;
    case ScalaReason::FormalOctaveNotOctave:
        return QStringLiteral("den formelle oktav, skalaens trin %1, er %2, ikke ")
                   .arg(p.degree)
                   .arg(PitchText(p.pitch)) +
               notOctave;
    case ScalaReason::FirstKeyTooHigh:
        return QStringLiteral("afbildningen omstemmer først tangenterne fra %1, men ").arg(p.key) +
               allRetuned;
    case ScalaReason::LastKeyTooLow:
        return QStringLiteral("afbildningen omstemmer kun tangenterne op til %1, men ").arg(p.key) +
               allRetuned;
    case ScalaReason::KeyUnmapped:
        return KeyText(p.key) + QStringLiteral(" er ikke afbildet (x), men ") + allMapped;
    case ScalaReason::KeyMissing:
        return KeyText(p.key) +
               QStringLiteral(" er ikke afbildet: afbildningen slutter før dens linje, men ") +
               allMapped;
    case ScalaReason::ReferenceKeyUnmapped:
        return QStringLiteral("reference") + KeyText(p.key) +
               QStringLiteral(
                   " er ikke afbildet, så afbildningen giver ingen tangent sin frekvens");
    case ScalaReason::FrequencyOutOfRange:
        return KeyText(p.key) + QStringLiteral(" ville klinge ved ") + Decimal(p.hertz) +
               QStringLiteral(" Hz: en frekvens skal ligge mellem 0,1 Hz og ") +
               QString::fromStdString(TenthsToText(kHighestUnwrappedNote, ',')) +
               QStringLiteral(" Hz");
    case ScalaReason::NoteNotPositive: {
        const std::string_view note = NoteNameOfKey(p.key);
        return QString::fromLatin1(note.data(), static_cast<qsizetype>(note.size())) +
               QStringLiteral(" er ") + Utf8(TenthsToText(static_cast<Tenths>(p.tenths), ',')) +
               QStringLiteral(" Hz: en Scala-skala kræver positive frekvenser");
    }
    case ScalaReason::MappingWithoutScale:
        return QStringLiteral("en tastaturafbildning (.kbm) kræver sin skala (.scl): åbn skalaen, "
                              "eller begge sammen");
    case ScalaReason::TwoScales:
        return QStringLiteral("en skala til: der kan kun åbnes én skala (.scl) ad gangen");
    case ScalaReason::TwoMappings:
        return QStringLiteral("en tastaturafbildning til: en skala tager én tastaturafbildning "
                              "(.kbm)");
    case ScalaReason::NotAScalaFile:
        return QStringLiteral("ikke en Scala-fil: en skala ender på .scl og en "
                              "tastaturafbildning på .kbm");
    case ScalaReason::TooManyFiles:
        return QStringLiteral("%1 filer: der kan højst åbnes en skala og dens tastaturafbildning")
            .arg(p.files);
    case ScalaReason::NoFiles:
        return QStringLiteral("ingen fil: der skal bruges en skala (.scl)");
    }
    return Utf8(EnglishScalaReason(p));
}

// The system's reason in Danish where it is a common one; otherwise nothing.
QString DanishSystemReason(const FileError &error) {
    const std::error_code code = error.code();
    if (code == FileErrc::kIsASocket)
        return QStringLiteral("det er en sokkel (socket), og den kan hverken skrives i eller "
                              "erstattes");
    if (code == FileErrc::kTooLarge)
        return QStringLiteral("filen er større end %1 byte").arg(error.sizeLimit());
    const struct {
        std::errc errc;
        const char *text;
    } kReasons[] = {
        {std::errc::no_such_file_or_directory, "Filen eller mappen findes ikke"},
        {std::errc::permission_denied, "Adgang nægtet"},
        {std::errc::operation_not_permitted, "Adgang nægtet"},
        {std::errc::is_a_directory, "Det er en mappe"},
        {std::errc::no_space_on_device, "Der er ikke mere plads på disken"},
        {std::errc::filename_too_long, "Filnavnet er for langt"},
        {std::errc::read_only_file_system, "Filsystemet er skrivebeskyttet"},
        {std::errc::not_a_directory, "En del af stien er ikke en mappe"},
        {std::errc::file_exists, "Filen findes allerede"},
    };
    for (const auto &reason : kReasons)
        if (code == reason.errc)
            return QString::fromUtf8(reason.text);
    return {};
}

struct SoundWording {
    HeldChordStatus::Failure failure;
    const char *line;   // after "Ingen lyd: "
    const char *detail; // the tool tip
};

constexpr SoundWording kSoundWordings[] = {
    {HeldChordStatus::Failure::None, "lydserveren kan ikke nås eller svarer ikke",
     "Lydserveren kan ikke nås eller svarer ikke."},
    {HeldChordStatus::Failure::NoSoundLibrary, "lydbiblioteket kunne ikke starte",
     "Lydbiblioteket (PulseAudio) kunne ikke starte i programmet."},
    {HeldChordStatus::Failure::NotReached, "lydserveren kan ikke nås",
     "Ingen lydserver tog imod forbindelsen: den kører ikke, eller programmet må ikke "
     "bruge den."},
    {HeldChordStatus::Failure::WentAway, "forbindelsen til lydserveren blev afbrudt",
     "Lydserveren var der, men forbindelsen til den blev afbrudt: den er stoppet eller "
     "startet forfra."},
    {HeldChordStatus::Failure::NoAnswer, "lydserveren svarer ikke",
     "Lydserveren svarede ikke i 2 sekunder, og lyden er opgivet."},
    {HeldChordStatus::Failure::StreamRefused, "lydserveren afviste lyden",
     "Lydserveren afviste eller lukkede programmets lydstrøm."},
};

const SoundWording &SoundWordingOf(HeldChordStatus::Failure failure) {
    for (const SoundWording &wording : kSoundWordings)
        if (wording.failure == failure)
            return wording;
    return kSoundWordings[0];
}

} // namespace

QString DanishSoundLine(const HeldChordStatus &status, const QString &retry) {
    switch (status.state) {
    case HeldChordStatus::State::Failed:
        return QStringLiteral("Ingen lyd: ") +
               QString::fromUtf8(SoundWordingOf(status.failure).line) + QStringLiteral(". ") +
               retry;
    case HeldChordStatus::State::Connecting:
        return QStringLiteral("Forbinder til lydserveren ...");
    case HeldChordStatus::State::Idle:
    case HeldChordStatus::State::Playing:
        break;
    }
    return {};
}

QString DanishSoundDetail(const HeldChordStatus &status) {
    if (status.state != HeldChordStatus::State::Failed)
        return {};
    return QString::fromUtf8(SoundWordingOf(status.failure).detail);
}

QString DanishScalaMessage(const ScalaProblem &problem) {
    const QString reason = Reason(problem);
    if (problem.fileName.empty())
        return reason;
    QString message = Utf8(problem.fileName);
    if (problem.line > 0)
        message += QStringLiteral(", linje ") + Number(problem.line);
    return message + QStringLiteral(": ") + reason;
}

QString DanishFileMessage(const FileError &error) {
    QString reason = DanishSystemReason(error);
    if (reason.isEmpty())
        reason = Utf8(error.code().message());
    return Utf8(error.path().string()) + QStringLiteral(": ") + reason;
}

QString DanishErrorMessage(const std::exception &error) {
    if (const auto *scala = dynamic_cast<const ScalaError *>(&error))
        return DanishScalaMessage(scala->problem());
    if (const auto *file = dynamic_cast<const FileError *>(&error))
        return DanishFileMessage(*file);
    return QString::fromUtf8(error.what());
}

} // namespace harmovik

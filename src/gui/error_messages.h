// The window's wording of the core's errors: a refused Scala file, a file
// that could not be read or written, and the held sound's state, in Danish.
// The command line and standard error keep the English of what().
#pragma once

#include <QString>

#include <exception>

namespace harmovik {

struct ScalaProblem;
struct HeldChordStatus;
class FileError;

// "just.scl, linje 7: '5/0' er ikke en tonehøjde: nævneren er nul".
QString DanishScalaMessage(const ScalaProblem &problem);

// "/home/x/ny.kbm: Adgang nægtet". A reason with no Danish wording here
// keeps the system's English one.
QString DanishFileMessage(const FileError &error);

// The held sound's state as the listening and intervals windows show it:
// "Ingen lyd: lydserveren kan ikke nås. " followed by `retry` ("Næste akkord
// prøver igen.") once an attempt has failed, "Forbinder til lydserveren ..."
// while it connects, and nothing otherwise.
QString DanishSoundLine(const HeldChordStatus &status, const QString &retry);
// Why it failed, at more length, for the line's tool tip; empty unless failed.
QString DanishSoundDetail(const HeldChordStatus &status);

// Any error the window reports: a ScalaError or FileError in Danish, every
// other one (the conversion errors of a frequency box among them) as its
// what() says it.
QString DanishErrorMessage(const std::exception &error);

} // namespace harmovik

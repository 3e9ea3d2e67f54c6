// The window's wording of the core's errors: a refused Scala file and a file
// that could not be read or written, in Danish. The command line keeps the
// English of what().
#pragma once

#include <QString>

#include <exception>

namespace harmovik {

struct ScalaProblem;
class FileError;

// "just.scl, linje 7: '5/0' er ikke en tonehøjde: nævneren er nul".
QString DanishScalaMessage(const ScalaProblem &problem);

// "/home/x/ny.kbm: Adgang nægtet". A reason with no Danish wording here
// keeps the system's English one.
QString DanishFileMessage(const FileError &error);

// Any error the window reports: a ScalaError or FileError in Danish, every
// other one (the conversion errors of a frequency box among them) as its
// what() says it.
QString DanishErrorMessage(const std::exception &error);

} // namespace harmovik

// One entry of a window's tuning chooser, as what it stands for: no tuning,
// the working tuning, a store, a tuning by name, a Scala file the window has
// read, or the entry that asks for a file. How it is captioned is the
// chooser's (src/gui/tuning_chooser.h).
#pragma once

#include "core/session.h"

#include <cstddef>
#include <string>
#include <utility>

namespace harmovik {

struct TuningChoice {
    enum class Kind { None, Working, Store, Named, File, OpenFile };
    Kind kind = Kind::Working;
    StoreId store = StoreId::One; // for Store
    std::string name;             // the tuning's name as --tuning takes it, for Named
    std::size_t file = 0;         // which of the window's files, for File
    bool operator==(const TuningChoice &) const = default;

    static TuningChoice none() { return {Kind::None, StoreId::One, {}, 0}; }
    static TuningChoice working() { return {}; }
    static TuningChoice ofStore(StoreId id) { return {Kind::Store, id, {}, 0}; }
    static TuningChoice named(std::string id) {
        return {Kind::Named, StoreId::One, std::move(id), 0};
    }
    static TuningChoice ofFile(std::size_t index) { return {Kind::File, StoreId::One, {}, index}; }
    // "Fra fil...": the entry that asks for a file.
    static TuningChoice openFile() { return {Kind::OpenFile, StoreId::One, {}, 0}; }
};

} // namespace harmovik

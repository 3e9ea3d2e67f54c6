// Accessible interfaces for the program's own widgets and for the Qt ones
// that Qt 6.4 leaves mute: what a screen reader can ask of them.
#pragma once

namespace harmovik {

// A chooser (every QComboBox that is not a text box, and every widget made
// from one) is named with its current choice, "Stemning A, Ligesvævende",
// and tells the change of that name as the choice changes: a screen reader
// speaks neither the choice of a chooser as the focus enters it nor a
// change made with the arrows otherwise.
//
// The two-octave keyboard strip is a group of 24 checkable keys, each named
// with its note the Danish way ("Cis eller Des", "C i øverste oktav");
// the key marked for Enter is the group's focused child. The temperament
// wheel is a list of its twelve fifths, each with its deviation, which a
// screen reader can walk item by item.
//
// The program's table views are guarded as accessible_tables.h says.
//
// Call once, after the application object exists; calling again does
// nothing.
void InstallAccessibleWidgets();

} // namespace harmovik

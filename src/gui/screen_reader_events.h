// What the program tells a screen reader, sifted before it goes out: Qt
// 6.4 sends a few events that make a reader speak a text box twice.
#pragma once

namespace harmovik {

// Passes every accessibility event on to the platform's bridge except the
// selection changes a text box makes by itself as the focus moves: the
// whole text selected as Tab enters it, which arrives before the focus and
// is spoken before the box's name, and the selection dropped as the focus
// leaves it ("Tekst afmarkeret"). Selections a person makes in the focused
// box pass as before. A bar that tells its readout as a notice does not
// pass on its bare position either. Call once, after the application object
// exists.
void InstallScreenReaderEventFilter();

} // namespace harmovik

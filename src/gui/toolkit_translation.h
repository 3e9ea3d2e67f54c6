// Qt's own words in the window's language.
#pragma once

class QCoreApplication;

namespace harmovik {

// Installs Qt's Danish translation (qtbase_da from Qt's translations
// folder), whatever the system's language, so that the file dialogs, their
// questions, the message boxes' buttons and the text boxes' menus speak
// Danish as the window does. False when the translation is not installed;
// Qt then keeps its English.
bool InstallToolkitTranslation(QCoreApplication &application);

} // namespace harmovik

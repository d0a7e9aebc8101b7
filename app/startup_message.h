// The message box the program shows when it cannot start on what the user configured. Made on
// the GUI thread, after the application object.
#pragma once

#include <memory>

#include <QMessageBox>
#include <QString>

namespace brenvik {

// A modal error box about the configuration file, `error` naming the file, the line and the
// problem; it says that the program ends. The caller runs it with exec().
[[nodiscard]] std::unique_ptr<QMessageBox> ConfigurationErrorBox(const QString& error);

}  // namespace brenvik

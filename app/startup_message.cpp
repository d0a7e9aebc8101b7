/*
 * Builds a critical-icon message box that has only a Close button. It holds a fixed summary line,
 * then the caller's error text followed by advice to correct or remove the file.
 */
#include "app/startup_message.h"

namespace brenvik {

std::unique_ptr<QMessageBox> ConfigurationErrorBox(const QString& error) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Brenvik"),
                                           QStringLiteral("Brenvik cannot start: its configuration file is wrong."),
                                           QMessageBox::Close);
  box->setInformativeText(error + QStringLiteral("\n\nCorrect or remove the file, then start Brenvik again."));
  return box;
}

}  // namespace brenvik

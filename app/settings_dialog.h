// The settings dialog (lookup/settings_dialog.h) as a Qt dialog: a fixed-size dialog, modal
// to its window, with a widget of Qt's own kind for each control of the description (label,
// line edit, check box, push button) in the description's places, each named through
// objectName as in the description ("战绩网站", "保存" ...), the prompts as the edits'
// buddies and the description's accessible names, for screen readers.
//
// Threads: the GUI thread; the dialog's worker reaches it through a queued call.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "lookup/settings_dialog.h"

namespace brenvik {

class SettingsDialog final : public QDialog, public settings::View {
  Q_OBJECT

 public:
  SettingsDialog(std::optional<std::string> configPath, settings::Dialog::DownloadsFactory downloads,
                 QWidget* parent = nullptr);
  ~SettingsDialog() override;

  [[nodiscard]] const settings::Dialog& Logic() const { return *dialog_; }

  // settings::View
  std::string EditText(std::string_view edit) const override;
  void SetEditText(std::string_view edit, const std::string& text) override;
  bool Checked(std::string_view box) const override;
  void SetChecked(std::string_view box, bool checked) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void ShowNote(const std::string& text, std::uint32_t colour) override;
  void Close(bool saved) override;

 public slots:
  // Esc and the frame's close button: as the cancel button.
  void reject() override;

 private:
  template <typename W>
  W* Control(std::string_view name) const;

  std::unique_ptr<settings::Dialog> dialog_;
};

}  // namespace brenvik

/*
 * Records every write a form receives. Edit texts, captions, colours and pictures are kept in maps
 * for reading back, and each write is also appended to writes_ in order, so tests can check both
 * the final state and the sequence. Combo reads give the fixed selection_ and the server entry
 * list.
 */
#include "tests/support/recording_form.h"

#include "lookup/form_names.h"
#include "text/codepage.h"

namespace brenvik::testing {

// The name box starts filled, so a lookup has a name with no write; this preset is not in writes_.
RecordingForm::RecordingForm() { edits_[std::string(names::kNameBox)] = Utf8ToAnsi("青石过客R2"); }

const std::vector<Text>& RecordingForm::ServerEntries() {
  // Converted once, on the first call. The function-local static is initialised once, even when
  // several threads call.
  static const std::vector<Text> entries = [] {
    std::vector<Text> out;
    for (std::string_view name : names::kServerEntries) out.push_back(Utf8ToAnsi(name));
    return out;
  }();
  return entries;
}

Text RecordingForm::EditText(std::string_view edit) const {
  const auto it = edits_.find(edit);
  return it == edits_.end() ? Text() : it->second;
}

void RecordingForm::SetEditText(std::string_view edit, const Text& text) {
  edits_[std::string(edit)] = text;
  writes_.push_back({"text", std::string(edit), text});
}

void RecordingForm::EditAppendText(std::string_view edit, const Text& text) {
  // Appending to an edit never set starts from the empty text.
  edits_[std::string(edit)] += text;
  writes_.push_back({"append", std::string(edit), text});
}

void RecordingForm::SetCaption(std::string_view label, const Text& caption) {
  captions_[std::string(label)] = caption;
  writes_.push_back({"caption", std::string(label), caption});
}

void RecordingForm::SetTextColour(std::string_view label, std::uint32_t colour) {
  colours_[std::string(label)] = colour;
  // A colour write carries no text, only the colour.
  writes_.push_back({"colour", std::string(label), {}, colour});
}

// Every combo gets the same selection_, whatever its name.
int RecordingForm::ComboSelection(std::string_view) const { return selection_; }

Text RecordingForm::ComboItemText(std::string_view, int index) const {
  const auto& entries = ServerEntries();
  // A negative or too-large index gives the empty text instead of reading past the list.
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return {};
  return entries[static_cast<std::size_t>(index)];
}

Bytes RecordingForm::Picture(std::string_view box) const {
  const auto it = pictures_.find(box);
  return it == pictures_.end() ? Bytes() : it->second;
}

void RecordingForm::SetPicture(std::string_view box, const Bytes& bytes) {
  pictures_[std::string(box)] = bytes;
  // The picture's bytes are copied into the record's text field, so writes_ keeps one shape for
  // every kind of write.
  writes_.push_back({"picture", std::string(box), Text(bytes.begin(), bytes.end())});
}

Text RecordingForm::Caption(std::string_view label) const {
  const auto it = captions_.find(label);
  return it == captions_.end() ? Text() : it->second;
}

std::uint32_t RecordingForm::Colour(std::string_view label) const {
  const auto it = colours_.find(label);
  // A label never coloured reads as 0.
  return it == colours_.end() ? 0 : it->second;
}

}  // namespace brenvik::testing

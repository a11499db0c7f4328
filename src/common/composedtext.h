#pragma once

#include <QString>
#include <functional>

class QLineEdit;

namespace rufblitz {

// Text can reach a text box without a key press: an input method (dead keys, compose key, the
// input method of another script) commits it in an input-method event, and a drop inserts
// dragged text. Both pass the rule that a typed key passes: text for which `passes` is false is
// discarded and `tell` shows the user why. Pasting is not affected.
void FilterComposedText(QLineEdit* box, std::function<bool(const QString& text)> passes,
                        std::function<void()> tell);

}  // namespace rufblitz

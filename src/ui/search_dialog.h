// The two search dialogs: "Hledat ve skupinách" and "Hledat zboží". A text combo box filled from
// the history (`mirvo.fnd`), the match mode, the start point, "Odstranit diakritiku" and, for
// the goods, the field to search. The catalogue runs the search itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_session.h"
#include "text/messages.h"

class QWidget;

namespace mirvo::ui {

// "Hledat ve skupinách", "Hledat zboží" (the price list) and "Hledat v objednávce" (the goods
// dialog on the order's lines).
enum class SearchKind { Groups, Goods, Order };

// Shows the dialog; nullopt when it was cancelled or the text is empty.
std::optional<catalog::SearchRequest> AskSearch(QWidget* parent,
                                                const text::MessageCatalogue& messages,
                                                SearchKind kind,
                                                const std::vector<std::string>& history);

}  // namespace mirvo::ui

// TranslateForm: a window's captions, hints and list items replaced from its section of the
// language file. The section holds "Name=caption¶…", "@Name=hint¶…" and "NameItems=a~b~c" lines;
// names are the objects' objectName.
#pragma once

#include <string>
#include <vector>

class QLabel;
class QObject;
class QTabWidget;
class QWidget;

namespace mirvo::ui {

// Objects whose text is data rather than interface text (a company name, a number) carry this
// property with the value kKeepCzech and are left alone by TranslateForm.
inline constexpr char kTagProperty[] = "mirvoTag";
inline constexpr int kKeepCzech = -99;
void MarkKeepCzech(QObject* object);

// A panel's caption is shown by one of its labels: a language file's caption for the panel
// (its objectName) goes there.
void MarkPanelCaption(QLabel* label);

// Applies the lines of the form's section to the form and every object below it (the rules of
// config::TranslationFor: field 1 of the value, leading "°" as spaces, "~" as a line break).
// Nothing happens for an empty section; names not found and objects of other classes are
// skipped.
void TranslateForm(QWidget* form, const std::vector<std::string>& section_lines);

// The tab widget whose page `page` is; null when it is no tab page.
QTabWidget* OwningTabWidget(QWidget* page);

}  // namespace mirvo::ui

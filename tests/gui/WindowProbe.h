#pragma once
// Read access to the main window's program state, and its handler wrapper, for tests.

#include <functional>
#include <string>

#include "app/mainGleanor.h"

namespace gleanor {

struct TformGleanorProbe {
    static const std::string& LeesDir(const TformGleanor& w) { return w.leesDir; }
    static const std::string& SchrijfDir(const TformGleanor& w) { return w.schrijfDir; }
    static const std::string& Zoekwoord(const TformGleanor& w) { return w.zoekwoord; }
    static const std::string& FnSave(const TformGleanor& w) { return w.fnSave; }
    static const std::string& FnExcel(const TformGleanor& w) { return w.fnExcel; }
    static const TFoundFiles& Found(const TformGleanor& w) { return *w.gevondenLabelfiles; }
    static const xml::de_labels::IXMLLabelsType& DeLabels(const TformGleanor& w) {
        return w.de_Labels;
    }
    static const TStringGrid& Catalogue(const TformGleanor& w) { return w.sgZoekResultatenCells; }
    static const TStringGrid& Results(const TformGleanor& w) { return w.sgFilesMetLabelCells; }
    static const TLines& Log(const TformGleanor& w) { return w.meRommelLines; }
    // Runs `handler` through the window's handler wrapper.
    static void Run(TformGleanor& w, const std::function<void()>& handler) {
        w.RunHandler(handler);
    }
};

}  // namespace gleanor

/*
 * Collects pointers to the window's controls, so that tests can press buttons and read fields
 * directly. The constructor looks each control up by its Qt object name and stores it in the
 * member of the same name. A lookup that does not give exactly one match throws, so a renamed or
 * doubled control stops the test at once instead of leaving a null pointer. The window keeps
 * ownership, so the pointers must not be used after it is gone.
 */
#include "gui/WindowProbe.h"

#include <stdexcept>

namespace gleanor::test {

namespace {

// The one child of this type and name; a missing control is a broken test setup.
template <typename T>
void Find(const TformGleanor& w, T*& out, const char* name) {
    // Searches the whole tree below the window, not just its direct children. The type is deduced
    // from the member, so a control of the right name but another class is not found.
    const auto found = w.findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1) {
        throw std::logic_error(std::string("no single control named ") + name);
    }
    out = found.front();
}

}  // namespace

TUi::TUi(const TformGleanor& w) {
// The name serves as the member and, through #name, as the text to search for, so the two cannot
// drift apart. A new control needs a member spelled exactly like its object name.
#define GLEANOR_FIND(name) Find(w, name, #name)
    GLEANOR_FIND(ToolBar1);
    GLEANOR_FIND(reHader);
    GLEANOR_FIND(HeaderLabel);
    GLEANOR_FIND(Image4);
    GLEANOR_FIND(Image3);
    GLEANOR_FIND(mbCorrector);
    GLEANOR_FIND(miExit);
    GLEANOR_FIND(miLabelsMenu);
    GLEANOR_FIND(miLabels);
    GLEANOR_FIND(miSelectLabelsFiles);
    GLEANOR_FIND(miOpenAvialable);
    GLEANOR_FIND(miSearchLabel);
    GLEANOR_FIND(miSave);
    GLEANOR_FIND(tcData);
    GLEANOR_FIND(tiSettings);
    GLEANOR_FIND(tiLabelfiles);
    GLEANOR_FIND(tibeschikbareLabelsVolledig);
    GLEANOR_FIND(tiFilesMetLabel);
    GLEANOR_FIND(tiRommel);
    GLEANOR_FIND(gbSettings);
    GLEANOR_FIND(Label16);
    GLEANOR_FIND(edTitel);
    GLEANOR_FIND(Label15);
    GLEANOR_FIND(edDescription);
    GLEANOR_FIND(btOpenLeesDir);
    GLEANOR_FIND(Panel10);
    GLEANOR_FIND(imLeesDir);
    GLEANOR_FIND(edLeesDir);
    GLEANOR_FIND(btOpenSchrijfDir);
    GLEANOR_FIND(Panel8);
    GLEANOR_FIND(imAV);
    GLEANOR_FIND(edSchrijfDir);
    GLEANOR_FIND(btSelecteerBeschikbareLabels);
    GLEANOR_FIND(Panel9);
    GLEANOR_FIND(imALabel);
    GLEANOR_FIND(edAvailableLabels);
    GLEANOR_FIND(Panel1);
    GLEANOR_FIND(laOnleesbaar);
    GLEANOR_FIND(cmbOnleesbaar);
    GLEANOR_FIND(Panel7);
    GLEANOR_FIND(btSlaInstellingenOp);
    GLEANOR_FIND(laFilenaam);
    GLEANOR_FIND(laFooter5);
    GLEANOR_FIND(gbLabelFiles);
    GLEANOR_FIND(lbLabelfiles);
    GLEANOR_FIND(laLabelfilesHint);
    GLEANOR_FIND(gbSearch);
    GLEANOR_FIND(Label2);
    GLEANOR_FIND(laZoekOp);
    GLEANOR_FIND(btZoekLabels);
    GLEANOR_FIND(Text1);
    GLEANOR_FIND(cbDoAll);
    GLEANOR_FIND(laAantalGevondenFiles);
    GLEANOR_FIND(laAantalGevondenItems);
    GLEANOR_FIND(sgZoekResultaten);
    GLEANOR_FIND(sgFilesMetLabel);
    GLEANOR_FIND(meRommel);
    GLEANOR_FIND(paProgress);
    GLEANOR_FIND(pbProgress);
    GLEANOR_FIND(laProgress);
    GLEANOR_FIND(btCancel);
    GLEANOR_FIND(laMelding);
    GLEANOR_FIND(Footer);
    GLEANOR_FIND(reFooter);
    GLEANOR_FIND(laFooter1);
    GLEANOR_FIND(laFooter2);
    GLEANOR_FIND(laFooter3);
#undef GLEANOR_FIND
}

}  // namespace gleanor::test

// The library elements of LegacySkinParser: the library pane, its sidebar,
// the search box and the complete pane of one TableView element.

#include <QDomElement>
#include <QGridLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "library/library.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "widget/scaledfonts.h"
#include "widget/wlibrary.h"
#include "widget/wlibrarysidebar.h"
#include "widget/wsearchlineedit.h"

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the warning. It
// needs m_pContext in reach and yields a stream to which the caller adds the text.
#define SKIN_WARNING(node) m_pContext->logWarning(__FILE__, __LINE__, (node))

namespace {

const ConfigKey kSearchDebouncingTimeoutKey(
        QStringLiteral("[Library]"), QStringLiteral("SearchDebouncingTimeoutMillis"));

} // namespace

QWidget* LegacySkinParser::parseLibrary(const QDomElement& node) {
    if (!m_pLibrary) {
        SKIN_WARNING(node) << "The element Library needs the library; it gives no widget.";
        return nullptr;
    }
    auto* pLibraryWidget = new WLibrary(m_pParent);
    // Before the library adds its views and panes.
    ScaledFonts::apply(pLibraryWidget, m_pContext->getScaleFactor());
    installEventFilters(pLibraryWidget);
    // Second half of the search path: parseSearchBox sends the typed text to Library::search, and
    // this connection hands it from the library on to the widget that shows the result.
    connect(m_pLibrary, &Library::search, pLibraryWidget, &WLibrary::search);
    m_pLibrary->bindLibraryWidget(pLibraryWidget, m_pKeyboard);
    // Connection children of the element bind nothing here.
    setupTooltip(node, pLibraryWidget);
    setupWidget(node, pLibraryWidget);
    return pLibraryWidget;
}

QWidget* LegacySkinParser::parseLibrarySidebar(const QDomElement& node) {
    if (!m_pLibrary) {
        SKIN_WARNING(node) << "The element LibrarySidebar needs the library; it gives no widget.";
        return nullptr;
    }
    auto* pSidebar = new WLibrarySidebar(m_pParent);
    ScaledFonts::apply(pSidebar, m_pContext->getScaleFactor());
    installEventFilters(pSidebar);
    m_pLibrary->bindSidebarWidget(pSidebar);
    setupTooltip(node, pSidebar);
    setupWidget(node, pSidebar);
    return pSidebar;
}

QWidget* LegacySkinParser::parseSearchBox(const QDomElement& node) {
    // Set through the class, not an object, and before the box is made. Without settings, or
    // without a stored value, the built-in default counts.
    WSearchLineEdit::setDebouncingTimeoutMillis(m_pConfig
                    ? m_pConfig->getValue<int>(kSearchDebouncingTimeoutKey,
                              WSearchLineEdit::kDefaultDebouncingTimeoutMillis)
                    : WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
    auto* pSearch = new WSearchLineEdit(m_pParent);
    ScaledFonts::apply(pSearch, m_pContext->getScaleFactor());
    setupTooltip(node, pSearch);
    setupWidget(node, pSearch);
    pSearch->setup(node, *m_pContext);
    // Unlike the pane and the sidebar, the box is also built without a library; it is then
    // connected to nothing here.
    if (m_pLibrary) {
        connect(pSearch, &WSearchLineEdit::search, m_pLibrary, &Library::search);
        connect(m_pLibrary, &Library::disableSearch, pSearch, &WSearchLineEdit::disableSearch);
        connect(m_pLibrary, &Library::restoreSearch, pSearch, &WSearchLineEdit::restoreSearch);
    }
    return pSearch;
}

QWidget* LegacySkinParser::parseTableView(const QDomElement& node) {
    auto* pTab = new QStackedWidget(m_pParent);
    setupPosition(node, pTab);
    setupSize(node, pTab);
    // Read after setupSize, which can change it. A minimum of 300 also becomes the maximum, which
    // fixes the width at 300.
    const int minimumWidth = pTab->minimumWidth();
    pTab->setMaximumWidth(minimumWidth != 0 ? minimumWidth
                                            : (m_pParent ? m_pParent->minimumWidth() : 0));

    auto* pPage = new QWidget(pTab);
    auto* pGrid = new QGridLayout(pPage);
    pGrid->setContentsMargins(0, 0, 0, 0);
    auto* pSplitter = new QSplitter(pPage);

    // The parse methods take the parent of their new widget from m_pParent, so it is swapped
    // around the calls and has to be put back before the cover and before the return.
    QWidget* const pOldParent = m_pParent;
    m_pParent = pSplitter;
    QWidget* pLibraryWidget = parseLibrary(node);

    auto* pLeft = new QWidget(pSplitter);
    m_pParent = pLeft;
    QWidget* pSidebar = parseLibrarySidebar(node);
    QWidget* pSearch = parseSearchBox(node);
    m_pParent = pOldParent;
    QWidget* pCover = parseCoverArt(node);

    auto* pLeftLayout = new QVBoxLayout(pLeft);
    pLeftLayout->setContentsMargins(0, 0, 0, 0);
    // Top to bottom: search box, sidebar, cover. Null entries are elements that gave no widget,
    // such as the sidebar without a library.
    for (QWidget* pWidget : {pSearch, pSidebar, pCover}) {
        if (pWidget) {
            pLeftLayout->addWidget(pWidget);
        }
    }

    // Both panes are already children of the splitter, the library pane first. Adding them again
    // moves them, so that the left column comes before the library.
    pSplitter->addWidget(pLeft);
    if (pLibraryWidget) {
        pSplitter->addWidget(pLibraryWidget);
    }
    // QSplitter shares out its real width in this proportion, so the library starts about ten
    // times as wide as the left column.
    pSplitter->setSizes({50, 500});
    pGrid->addWidget(pSplitter, 1, 0, 1, 3);
    pTab->addWidget(pPage);

    pTab->setStyleSheet(getLibraryStyle(node));
    m_pParent = pOldParent;
    return pTab;
}

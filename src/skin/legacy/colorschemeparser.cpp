/*
 * Turns the Schemes element of a skin into a chain of image filters and installs it.
 * setupLegacyColorSchemes picks the scheme by its configured name, parseFilters wraps a loader in
 * one filter after another, and setLoaders hands the finished chain to the pixmap store, the image
 * store and the skin colours, so that all three go through the same corrections.
 */
#include "skin/legacy/colorschemeparser.h"

#include <QSharedPointer>

#include "skin/imgcolor.h"
#include "skin/imgloader.h"
#include "skin/legacy/legacyskinparser.h"
#include "util/cuttext.h"
#include "util/logger.h"
#include "util/xmlparse.h"
#include "skin/wimagestore.h"
#include "widget/wpixmapstore.h"
#include "skin/wskincolor.h"

namespace {

const tarvo::Logger kLogger("ColorSchemeParser");

void setLoaders(const QSharedPointer<ImgSource>& pLoader) {
    WPixmapStore::setLoader(pLoader);
    WImageStore::setLoader(pLoader);
    WSkinColor::setLoader(pLoader);
}

// An element that is absent leaves the default of Params in place. A tweak that holds only HConst
// 30 therefore keeps the full ranges and factors of 1, and turns hue 350 into 20.
ImgHSVTweak::Params hsvTweakParams(const QDomNode& node) {
    ImgHSVTweak::Params params;
    const auto readInt = [&node](const char* name, int* pValue) {
        if (!XmlParse::selectElement(node, QLatin1String(name)).isNull()) {
            *pValue = XmlParse::selectNodeInt(node, QLatin1String(name));
        }
    };
    const auto readFloat = [&node](const char* name, float* pValue) {
        if (!XmlParse::selectElement(node, QLatin1String(name)).isNull()) {
            *pValue = XmlParse::selectNodeFloat(node, QLatin1String(name));
        }
    };
    readInt("HMin", &params.hmin);
    readInt("HMax", &params.hmax);
    readInt("SMin", &params.smin);
    readInt("SMax", &params.smax);
    readInt("VMin", &params.vmin);
    readInt("VMax", &params.vmax);
    readInt("HConst", &params.hconst);
    readInt("SConst", &params.sconst);
    readInt("VConst", &params.vconst);
    readFloat("HFact", &params.hfact);
    readFloat("SFact", &params.sfact);
    readFloat("VFact", &params.vfact);
    return params;
}

} // namespace

void ColorSchemeParser::setupLegacyColorSchemes(
        const QDomElement& skinRoot, UserSettingsPointer pConfig, QString* pStyle) {
    const QDomNode schemes = skinRoot.namedItem(QStringLiteral("Schemes"));
    if (schemes.isElement()) {
        const QString name = pConfig
                ? pConfig->getValueString(ConfigKey(QStringLiteral("[Config]"),
                          QStringLiteral("Scheme")))
                : QString();
        QDomNode scheme;
        bool found = false;
        // With no name configured the first child is taken as it is. If Schemes has no children
        // that is a null node, from which parseFilters makes a plain loader.
        if (name.isEmpty()) {
            scheme = schemes.firstChild();
            found = true;
        } else {
            for (QDomNode child = schemes.firstChild(); !child.isNull();
                    child = child.nextSibling()) {
                if (XmlParse::selectNodeQString(child, QStringLiteral("Name")) == name) {
                    scheme = child;
                    found = true;
                    break;
                }
            }
        }
        // A configured name that no scheme has leaves found false, and control falls through to
        // the plain loader at the end.
        if (found) {
            // QSharedPointer cannot take over a unique_ptr, so the chain is released into it; the
            // virtual destructor of ImgSource lets it delete the outermost filter through the base
            // type.
            setLoaders(QSharedPointer<ImgSource>(
                    parseFilters(scheme.namedItem(QStringLiteral("Filters"))).release()));
            if (pStyle) {
                *pStyle = LegacySkinParser::getStyleFromNode(scheme);
            }
            return;
        }
    }
    setLoaders(QSharedPointer<ImgSource>(new ImgLoader()));
}

std::unique_ptr<ImgSource> ColorSchemeParser::parseFilters(const QDomNode& filters) {
    // Each filter takes the chain built so far as its parent, so the first in the document works
    // first: invert followed by add with Amount 10 turns a component of 100 into 155 and then 165.
    std::unique_ptr<ImgSource> pChain = std::make_unique<ImgLoader>();
    for (QDomNode node = filters.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString name = node.nodeName().toLower();
        if (name == QLatin1String("invert")) {
            pChain = std::make_unique<ImgInvert>(std::move(pChain));
        } else if (name == QLatin1String("hueinv")) {
            pChain = std::make_unique<ImgHueInv>(std::move(pChain));
        } else if (name == QLatin1String("add")) {
            pChain = std::make_unique<ImgAdd>(std::move(pChain),
                    XmlParse::selectNodeInt(node, QStringLiteral("Amount")));
        } else if (name == QLatin1String("scalewhite")) {
            pChain = std::make_unique<ImgScaleWhite>(std::move(pChain),
                    XmlParse::selectNodeFloat(node, QStringLiteral("Amount")));
        } else if (name == QLatin1String("hsvtweak")) {
            pChain = std::make_unique<ImgHSVTweak>(std::move(pChain), hsvTweakParams(node));
        } else {
            kLogger.warning() << "Unknown image filter:" << tarvo::cutText(name);
        }
    }
    return pChain;
}

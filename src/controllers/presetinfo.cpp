/*
 * Reads the descriptive part of one preset file, with all the work done in the constructor. It
 * opens the XML, finds the <info> element, then copies its texts and its list of products into
 * members. Each product goes to a parser picked by its protocol, and both parsers start from the
 * same shared attributes. Attribute values are passed on as text, without conversion to numbers or
 * range checks.
 */
#include "controllers/presetinfo.h"

#include <QDebug>
#include <QDomElement>
#include <QFileInfo>

#include "util/xmlparse.h"

namespace {

// The attributes that every protocol has.
PresetProduct parseProductIds(const QDomElement& element) {
    PresetProduct product;
    product.protocol = element.attribute(QStringLiteral("protocol"));
    product.vendor_id = element.attribute(QStringLiteral("vendor_id"));
    product.product_id = element.attribute(QStringLiteral("product_id"));
    return product;
}

} // anonymous namespace

PresetInfo::PresetInfo(const QString& path) {
    const QFileInfo fileInfo(path);
    // Both paths are set before parsing, so they are filled in even when the constructor returns
    // early. A relative path is resolved against the current directory at this moment.
    m_path = fileInfo.absoluteFilePath();
    m_dirPath = fileInfo.absolutePath();

    const QDomElement root = XmlParse::openXMLFile(m_path, QStringLiteral("controller"));
    if (root.isNull()) {
        qWarning() << "ERROR parsing" << m_path;
        return;
    }
    const QDomElement info = root.firstChildElement(QStringLiteral("info"));
    if (info.isNull()) {
        qDebug() << "MISSING <info> ELEMENT: " << m_path;
        return;
    }
    // From here on a missing element is no error: a null element yields empty text.
    m_valid = true;

    // Only an absent <name> falls back to the file name, "Foo.v2.midi.xml" giving "Foo"; an empty
    // <name> gives an empty name.
    const QDomElement name = info.firstChildElement(QStringLiteral("name"));
    // The base name is the file name up to its first dot.
    m_name = name.isNull() ? fileInfo.baseName() : name.text();
    m_author = info.firstChildElement(QStringLiteral("author")).text();
    m_description = info.firstChildElement(QStringLiteral("description")).text();
    m_forumLink = info.firstChildElement(QStringLiteral("forums")).text();
    m_wikiLink = info.firstChildElement(QStringLiteral("wiki")).text();

    const QDomElement devices = info.firstChildElement(QStringLiteral("devices"));
    // Without <devices> the first lookup is already null and the loop body never runs.
    for (QDomElement product = devices.firstChildElement(QStringLiteral("product"));
            !product.isNull();
            product = product.nextSiblingElement(QStringLiteral("product"))) {
        const QString protocol = product.attribute(QStringLiteral("protocol"));
        // The match is case-sensitive, and only "hid" and "bulk" add a product; other values are
        // just logged.
        if (protocol == QLatin1String("hid")) {
            m_products.append(parseHidProduct(product));
        } else if (protocol == QLatin1String("bulk")) {
            m_products.append(parseBulkProduct(product));
        } else if (protocol == QLatin1String("midi")) {
            qDebug() << "MIDI product info parsing not yet implemented";
        } else if (protocol == QLatin1String("osc")) {
            qDebug() << "OSC product info parsing not yet implemented";
        } else {
            qDebug() << "Product specification missing protocol attribute";
        }
    }
}

// static
PresetProduct PresetInfo::parseHidProduct(const QDomElement& element) {
    PresetProduct product = parseProductIds(element);
    product.usage_page = element.attribute(QStringLiteral("usage_page"));
    product.usage = element.attribute(QStringLiteral("usage"));
    product.interface_number = element.attribute(QStringLiteral("interface_number"));
    return product;
}

// static
PresetProduct PresetInfo::parseBulkProduct(const QDomElement& element) {
    PresetProduct product = parseProductIds(element);
    product.in_epaddr = element.attribute(QStringLiteral("in_epaddr"));
    product.out_epaddr = element.attribute(QStringLiteral("out_epaddr"));
    return product;
}

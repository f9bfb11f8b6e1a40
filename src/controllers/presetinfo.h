#pragma once

#include <QList>
#include <QString>

// One device a preset is made for, as its "product" element gives it. The
// attribute texts as written; empty when absent.
struct PresetProduct {
    QString protocol;
    QString vendor_id;
    QString product_id;
    QString in_epaddr;        // bulk
    QString out_epaddr;       // bulk
    QString usage_page;       // hid
    QString usage;            // hid
    QString interface_number; // hid
};

class QDomElement;

// The header of a preset file, read without loading the preset. Plain
// value; any thread.
class PresetInfo {
  public:
    PresetInfo() = default;
    // Reads the header of the file. Invalid when the file does not parse or
    // has no "info" element.
    explicit PresetInfo(const QString& path);

    bool isValid() const {
        return m_valid;
    }
    QString getPath() const {
        return m_path;
    }
    QString getDirPath() const {
        return m_dirPath;
    }
    QString getName() const {
        return m_name;
    }
    QString getAuthor() const {
        return m_author;
    }
    QString getDescription() const {
        return m_description;
    }
    QString getForumLink() const {
        return m_forumLink;
    }
    QString getWikiLink() const {
        return m_wikiLink;
    }
    QList<PresetProduct> getProducts() const {
        return m_products;
    }

  private:
    static PresetProduct parseHidProduct(const QDomElement& element);
    static PresetProduct parseBulkProduct(const QDomElement& element);

    bool m_valid = false;
    QString m_path;
    QString m_dirPath;
    QString m_name;
    QString m_author;
    QString m_description;
    QString m_forumLink;
    QString m_wikiLink;
    QList<PresetProduct> m_products;
};

#pragma once

#include <QList>
#include <QString>
#include <array>

#include "controllers/controller.h"
#include "controllers/hid/hidapi.h"
#include "controllers/hidcontrollerpreset.h"

class HidReader;

// The controller of one HID device interface: every report goes whole to
// the scripts' incomingData functions, scripts send reports with a report
// id. Opens by path, else by vendor, product and serial, else by vendor
// and product; reads on its own thread. Lives on the controller thread.
class HidController : public Controller {
    Q_OBJECT
  public:
    static constexpr int kPathLength = 260;
    static constexpr int kSerialLength = 512;

    // Copies what it needs of the record (the enumeration may be freed).
    explicit HidController(const hid_device_info& deviceInfo, HidApi* pHidApi = HidApi::system());
    ~HidController() override;

    QString presetExtension() const override;
    void accept(ControllerVisitor* pVisitor) override;
    bool savePreset(const QString& fileName) const override;
    ControllerPresetPointer getPreset() const override;
    bool isMappable() const override;
    bool matchPreset(const PresetInfo& preset) override;
    ControllerPreset* preset() override {
        return &m_preset;
    }

    void visit(const MidiControllerPreset* pPreset) override;
    void visit(const HidControllerPreset* pPreset) override;

    // The device text of an hidapi wide string: up to 512 characters or
    // the first zero; empty for null.
    static QString deviceText(const wchar_t* pText);

    // The kind of device, for the user.
    QString categoryText() const;

    // Vendor, product, the interface (or usage page and usage without one)
    // and the serial; the path stands in for a missing serial.
    static QString deviceIdentity(const hid_device_info& deviceInfo);
    // Whether the record is this controller's device interface, at the
    // same path.
    bool isDevice(const hid_device_info& deviceInfo) const;

    bool hasReader() const {
        return m_pReader != nullptr;
    }

    QObject* createScriptApi(QObject* pParent) override;

  protected:
    using Controller::send;
    void send(const QByteArray& data) override;
    // The report id's low byte goes first.
    void send(QByteArray data, unsigned int reportId);
    Q_INVOKABLE void send(QList<int> data, unsigned int length, unsigned int reportId);

  public slots:
    int open() override;
    int close() override;

  private:
    friend class HidControllerScriptApi;

    const int m_interfaceNumber;
    const unsigned short m_vendorId;
    const unsigned short m_productId;
    unsigned short m_usagePage;
    unsigned short m_usage;
    std::array<char, kPathLength + 1> m_path;
    // Null when the device reported no serial.
    std::unique_ptr<std::array<wchar_t, kSerialLength + 1>> m_pRawSerial;
    QString m_serial;
    QString m_manufacturer;
    QString m_product;
    HidApi* const m_pHidApi;
    hid_device* m_pDevice; // owned while open
    HidReader* m_pReader;  // owned
    HidControllerPreset m_preset;
};

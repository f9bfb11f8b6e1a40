/*
 * Paints cells with a hidden check box as the style's widget and registers a spin box as the
 * editor for double values. The constructor prepares both; paintItem() then passes the check box
 * to the style for each cell, and the editor factory uses the creator when a cell holding a double
 * is edited.
 */
#include "library/bpmdelegate.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QItemEditorFactory>
#include <QTableView>

BPMDelegate::BPMDelegate(QTableView* pTableView)
        : TableItemDelegate(pTableView),
          m_pCheckBox(new QCheckBox(pTableView)),
          m_pFactory(new QItemEditorFactory()) {
    m_pCheckBox->setObjectName(QStringLiteral("LibraryBPMButton"));
    // The style sheet's look of the check box is taken from the polished
    // widget.
    m_pCheckBox->ensurePolished();
    m_pCheckBox->hide();
    // The factory owns the creator.
    m_pFactory->registerEditor(QVariant::Double, new BpmEditorCreator());
    setItemEditorFactory(m_pFactory);
}

BPMDelegate::~BPMDelegate() {
    // setItemEditorFactory() does not take ownership, so the factory is deleted here, and the
    // creator registered with it goes too.
    delete m_pFactory;
}

void BPMDelegate::paintItem(QPainter* pPainter,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* pWidget = m_pCheckBox;
    QStyle* pStyle = m_pTableView ? m_pTableView->style() : m_pCheckBox->style();
    pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, pWidget);
}

QWidget* BpmEditorCreator::createWidget(QWidget* pParent) const {
    auto* pSpinBox = new QDoubleSpinBox(pParent);
    pSpinBox->setFrame(false);
    // Decimals first: the range is rounded to them.
    pSpinBox->setDecimals(8);
    pSpinBox->setMinimum(0);
    pSpinBox->setMaximum(1000);
    pSpinBox->setSingleStep(1e-8);
    pSpinBox->setObjectName(QStringLiteral("LibraryBPMSpinBox"));
    return pSpinBox;
}

QByteArray BpmEditorCreator::valuePropertyName() const {
    // The delegate fills and reads the editor through this property of QDoubleSpinBox.
    return QByteArrayLiteral("value");
}

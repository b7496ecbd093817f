#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QtTest>

#include "colour_label.h"

using rampolo::ColourLabel;

class TestLabel : public QObject {
    Q_OBJECT

    static QImage render(ColourLabel& label)
    {
        label.resize(120, 40);
        return label.grab().toImage();
    }

    // True when some pixel is (nearly) the colour: text is antialiased.
    static bool hasColour(const QImage& image, const QColor& colour)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                        std::abs(p.blue() - colour.blue()) <=
                    6)
                    return true;
            }
        return false;
    }

private slots:
    void defaultsComeFromTheSystem()
    {
        ColourLabel label;
        label.setText(QStringLiteral("MMMM"));
        const QPalette system = QApplication::palette();
        QCOMPARE(label.textColor(), system.color(QPalette::WindowText));
        QCOMPARE(label.backgroundColor(), system.color(QPalette::Button));
        QCOMPARE(label.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        const QImage image = render(label);
        QCOMPARE(image.pixelColor(1, 1), system.color(QPalette::Button));
        QVERIFY(hasColour(image, system.color(QPalette::WindowText)));
    }

    void stylingIsDrawn()
    {
        ColourLabel label;
        label.setAlignment(Qt::AlignCenter);
        label.setText(QStringLiteral("2.20"));
        label.setFontSize(20);
        label.setTextColor(QColor(250, 20, 20));
        label.setBackgroundColor(QColor(56, 56, 56));
        QCOMPARE(label.font().pixelSize(), 20);
        const QImage image = render(label);
        QCOMPARE(image.pixelColor(2, 2), QColor(56, 56, 56));
        QVERIFY(hasColour(image, QColor(250, 20, 20)));
        // Text drawn in the centre, not at the left edge.
        bool leftEdgeClear = true;
        for (int y = 0; y < image.height(); ++y)
            leftEdgeClear = leftEdgeClear && image.pixelColor(3, y) == QColor(56, 56, 56);
        QVERIFY(leftEdgeClear);
    }

    void restylingReplacesTheColours()
    {
        ColourLabel label;
        label.setText(QStringLiteral("x"));
        label.setBackgroundColor(QColor(255, 255, 255));
        label.setBackgroundColor(QColor(10, 20, 30));
        label.setTextColor(QColor(45, 55, 255));
        QCOMPARE(label.backgroundColor(), QColor(10, 20, 30));
        QCOMPARE(render(label).pixelColor(0, 0), QColor(10, 20, 30));
    }
};

QTEST_MAIN(TestLabel)
#include "colour_label_test.moc"

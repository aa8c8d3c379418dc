#include "app/ThemeIcons.h"

namespace {

constexpr int kBundledIconSizes[] = {16, 32, 48, 64, 128, 256};

QIcon BundledApplicationIcon() {
    QIcon icon;
    for (int nSize : kBundledIconSizes) {
        icon.addFile(QStringLiteral(":/orvanta/icons/orvanta-%1.png").arg(nSize),
                     QSize(nSize, nSize));
    }
    return icon;
}

}  // namespace

QIcon ApplicationIcon() {
    // The pictures are built into a static library, whose registration the linker would drop
    // unless something names it.
    static const bool bRegistered = [] {
        Q_INIT_RESOURCE(orvanta);
        return true;
    }();
    Q_UNUSED(bRegistered);
    return QIcon::fromTheme(QStringLiteral("orvanta"), BundledApplicationIcon());
}

QIcon ThemeIcon(std::initializer_list<const char*> names) {
    for (const char* szName : names) {
        if (!szName) {
            continue;
        }
        const QString name = QString::fromLatin1(szName);
        if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return {};
}

// The least a Qt tray program that shows the CPU load costs: every second it reads /proc/stat's first line
// on its GUI thread (no thread, no model, no hand-off) and draws a ring with the whole percent when that
// changed. bench/idle-cost.sh --floor measures it docked as it measures quorvane-pro, so that the program's
// figure can be told apart from what the machine charges any tray program.

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

struct CpuTimes
{
    double idle = 0;
    double total = 0;
};

CpuTimes readCpuTimes()
{
    QFile stat(QStringLiteral("/proc/stat"));
    CpuTimes times;
    if (!stat.open(QIODevice::ReadOnly))
        return times;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    for (qsizetype i = 1; i < fields.size(); ++i)
        times.total += fields[i].toDouble();
    times.idle = fields.size() > 5 ? fields[4].toDouble() + fields[5].toDouble() : 0;
    return times;
}

QIcon ring(int percent)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawArc(QRectF(2, 2, 18, 18), 90 * 16, -percent * 360 * 16 / 100);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(percent));
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon tray(ring(0));
    tray.show();
    CpuTimes last = readCpuTimes();
    int shown = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const CpuTimes now = readCpuTimes();
        const double total = now.total - last.total;
        const int percent = total > 0 ? int(100 * (1 - (now.idle - last.idle) / total) + 0.5) : 0;
        last = now;
        if (percent == shown)
            return;
        shown = percent;
        tray.setIcon(ring(percent));
        tray.setToolTip(QStringLiteral("CPU %1 %").arg(percent));
    });
    tick.start(1000);
    return QApplication::exec();
}

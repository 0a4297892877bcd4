// Painting with the painter of the paint event under way, for the core's paint DC: filled
// rectangles and text through code page 437 in the window's default font.
#include "platform/qt/qt_views.h"

#include <QApplication>
#include <QPainter>
#include <QString>

namespace {

QPainter& PainterOf(ViewPainter* painter) {
  return *reinterpret_cast<QPainter*>(painter);
}

}  // namespace

void FillRectView(ViewPainter* painter, const RECT& rect, COLORREF color) {
  PainterOf(painter).fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                              ToColor(color));
}

int DrawTextView(ViewPainter* painter, const char* text, int length, const RECT& rect, UINT format,
                 COLORREF color, bool opaque) {
  QPainter& p = PainterOf(painter);
  p.save();
  // The window's default font, not the dialog's: what a bare DC would draw with.
  p.setFont(QApplication::font());
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
  flags |= (format & DT_SINGLELINE) ? Qt::TextSingleLine : Qt::TextWordWrap;
  flags |= ((format & DT_VCENTER) && (format & DT_SINGLELINE)) ? Qt::AlignVCenter : Qt::AlignTop;
  QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  QString s = ToQt(std::string(text, std::size_t(length)));
  if (opaque) p.fillRect(p.boundingRect(box, flags, s), Qt::white);
  p.setPen(ToColor(color));
  QRect used;
  p.drawText(box, flags, s, &used);
  p.restore();
  return used.height();
}

#pragma once

// The body of one section of the prices page: the given views laid out as a
// grid of adaptive columns (at least 210 wide, 12 apart) or as a list of
// rows on one rounded card with a divider under every row but the last. The
// views belong to the page and are reused between searches; the flow only
// places, shows and hides them.

#include <QWidget>

#include <vector>

namespace tirak {

class PriceFlow : public QWidget {
  Q_OBJECT
public:
  enum class Mode { grid, list };
  static constexpr int minimumColumnWidth = 210;
  static constexpr int spacing = 12;

  explicit PriceFlow(Mode mode, QWidget *parent = nullptr);

  Mode mode() const { return mode_; }
  // In order; views not in the list are hidden.
  void setItems(std::vector<QWidget *> items);
  const std::vector<QWidget *> &items() const { return items_; }

  static int columnsFor(int width);
  // The rows' dividers, inset 14 on both sides.
  std::vector<QRect> dividers() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  // Places the views for a width and returns the height used.
  int arrange(int width, bool apply) const;

  Mode mode_;
  std::vector<QWidget *> items_;
};

} // namespace tirak

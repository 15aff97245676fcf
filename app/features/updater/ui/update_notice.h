#pragma once

#include <QPushButton>

namespace pellacorda {

class UpdateProvider;

// The sign-in screen's hints of a waiting release, shown only while one is available and not
// declined; a click opens the update dialog. The pill sits beside the version on the brand
// panel, the box above the sign-in form.
class UpdateNotice : public QPushButton
{
    Q_OBJECT
public:
    enum class Kind { pill, box };

    // A parent is needed: the notice shows and hides itself from the start.
    UpdateNotice(Kind kind, UpdateProvider &updates, QWidget *parent);

private:
    void refresh();

    Kind m_kind;
    UpdateProvider &m_updates;
};

} // namespace pellacorda

// The rating of a media item, drawn as stars on its page.
#pragma once

#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class Credit : public UUID {
public:
    Credit(double rating, unsigned int id);
    // Deletes whatever the two value slots hold.
    ~Credit() override;
    Credit(const Credit&) = delete;
    Credit& operator=(const Credit&) = delete;

    TYPE getType() const override { return CREDIT; }
    unsigned int getId() const override { return id; }
    double getRating() const { return rating; }

    // Two owned value slots; no producer fills them.
    UUID* first;
    UUID* second;
    double rating;
    unsigned int id;
};

}  // namespace gallery
}  // namespace orbilan

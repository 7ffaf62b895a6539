#include "crypto/cipher.h"

#include <random>

#include "support/every_form.h"
#include "support/vectors.h"

namespace kelmora::test {
namespace {

/// Each part is an allocation of exactly its size, so that ASan sees any access beyond it. An empty
/// part is null.
struct Message {
    friend bool operator==(const Message&, const Message&) = default;

    void encrypt() {
        cipher::encrypt(text, std::span(tag).first<cipher::kTagSize>(), associated_data,
                        cipher::Key(key), cipher::Nonce(nonce));
    }

    bool decrypt() {
        return cipher::decrypt(text, std::span(tag).first<cipher::kTagSize>(), associated_data,
                               cipher::Key(key), cipher::Nonce(nonce));
    }

    Bytes key;
    Bytes nonce;
    Bytes associated_data;
    Bytes text;
    Bytes tag = Bytes(cipher::kTagSize);
};

Message arbitrary_message(std::size_t associated_size, std::size_t text_size) {
    std::mt19937 generator(static_cast<std::uint32_t>(associated_size << 16 | text_size));
    const auto draw = [&](std::size_t size) {
        Bytes bytes(size);
        std::ranges::generate(bytes, [&] { return static_cast<std::uint8_t>(generator()); });
        return bytes;
    };
    return {draw(cipher::kKeySize), draw(cipher::kNonceSize), draw(associated_size),
            draw(text_size)};
}

Message encrypted_in(const simd::Form& form, Message message) {
    const simd::ScopedForm scope(form);
    message.encrypt();
    return message;
}

using Cipher = FormTest;
INSTANTIATE_TEST_SUITE_P(, Cipher, every_form(), form_name);

TEST_P(Cipher, GivesTheKnownAnswersBothWays) {
    for (const VectorRow& row : read_vectors("aegis256x2.txt")) {
        SCOPED_TRACE("key " + row[0]);
        Message message{unhex(row[0]), unhex(row[1]), unhex(row[2]), unhex(row[3])};
        message.encrypt();
        EXPECT_EQ(message.text, unhex(row[4]));
        EXPECT_EQ(message.tag, unhex(row[5]));
        EXPECT_TRUE(message.decrypt());
        EXPECT_EQ(message.text, unhex(row[3]));
    }
}

TEST_P(Cipher, AgreesWithThePortableFormAtEveryLength) {
    for (std::size_t size = 0; size <= 130; ++size) {
        SCOPED_TRACE(size);
        const Message plain = arbitrary_message(size * 7 % 67, size);
        Message message = encrypted_in(simd::supported_forms().front(), plain);
        ASSERT_EQ(encrypted_in(GetParam(), plain), message);
        ASSERT_TRUE(message.decrypt());
        ASSERT_EQ(message.text, plain.text);
    }
}

TEST_P(Cipher, RefusesAnyChangedByteAndWipesTheText) {
    const Message sent = encrypted_in(GetParam(), arbitrary_message(37, 45));
    for (const auto part : {&Message::key, &Message::nonce, &Message::associated_data,
                            &Message::text, &Message::tag}) {
        for (std::size_t at = 0; at < (sent.*part).size(); ++at) {
            Message received = sent;
            (received.*part)[at] ^= static_cast<std::uint8_t>(1 << at % 8);
            ASSERT_FALSE(received.decrypt()) << "byte " << at << " of " << (sent.*part).size();
            ASSERT_EQ(received.text, Bytes(sent.text.size()));
        }
    }
}

}  // namespace
}  // namespace kelmora::test

"""Random numbers over the requests that one server process answers in turn, as a visitor could ask for them."""

import unittest

from apache import ApacheTestCase

DRAWS = 'echo getmypid(), " ", mt_rand(), " ", mt_rand(), " ", rand(), " ", rand()'

# Where each generator's numbers stand in what draw.kiv prints.
GENERATORS = {"mt_rand": slice(1, 3), "rand": slice(3, 5), "lcg_value": slice(5, 6), "uniqid": slice(6, 7)}


class RandomNumbers(ApacheTestCase):
    FILES = {
        "seed.kiv": "<?kiv mt_srand(42); srand(42); echo getmypid();",
        "draw.kiv": f'<?kiv {DRAWS}, " ", lcg_value(), " ", substr(uniqid("", true), 13);',
        "sequence.kiv": f'<?kiv mt_srand(42); srand(42); {DRAWS}, " "; mt_srand(42); srand(42); {DRAWS};',
    }

    def test_a_seed_lasts_for_its_request_and_every_other_request_starts_afresh(self):
        paths = ["/seed.kiv", "/draw.kiv", "/sequence.kiv", "/draw.kiv", "/sequence.kiv", "/draw.kiv"]
        answers = [response.text.split() for response in self.server.request_all(paths)]
        self.assertEqual(len({answer[0] for answer in answers}), 1, "one process answers them all")
        _, draw_after_seed, sequence, draw, repeated, last_draw = answers

        # What a seed gives, the same within its request and in any other.
        self.assertEqual(sequence[1:5], sequence[6:10])
        self.assertEqual(sequence[1:], repeated[1:])

        # A request that does not seed learns nothing from the seed of the one before, nor from its numbers.
        self.assertNotEqual(draw_after_seed[1:5], sequence[1:5])
        for one, other in (draw_after_seed, draw), (draw, last_draw), (draw_after_seed, last_draw):
            for name, place in GENERATORS.items():
                self.assertNotEqual(one[place], other[place], name)


if __name__ == "__main__":
    unittest.main()

; Takeuchi's function, tak 24 16 8, answer 9
(define (tak x y z)
  (if (< y x)
      (tak (tak (- x 1) y z) (tak (- y 1) z x) (tak (- z 1) x y))
      z))
(set 'r (tak 24 16 8))
(if (= r 9) (begin (println "ok") (exit 0)))
(println r)
(exit 1)

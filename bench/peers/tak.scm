; Takeuchi's function, tak 24 16 8, answer 9
(define (tak x y z)
  (if (< y x)
      (tak (tak (- x 1) y z) (tak (- y 1) z x) (tak (- z 1) x y))
      z))
(define r (tak 24 16 8))
(cond ((= r 9) (display "ok") (newline) (quit 0))
      (else (display r) (newline) (quit 1)))

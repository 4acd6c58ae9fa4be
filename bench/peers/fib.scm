; fib 25 by double recursion, answer 75025
(define (fib n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
(define r (fib 25))
(cond ((= r 75025) (display "ok") (newline) (quit 0))
      (else (display r) (newline) (quit 1)))
